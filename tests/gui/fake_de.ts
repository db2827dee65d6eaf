<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- A few German texts, only for the translation test. -->
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>MainWindow</name>
    <message>
        <source>&amp;Operations</source>
        <translation>&amp;Vorgänge</translation>
    </message>
    <message>
        <source>APK Files in List: %1</source>
        <translation>APK-Dateien in der Liste: %1</translation>
    </message>
</context>
<context>
    <name>MainActions</name>
    <message>
        <source>&amp;Scan APK Directory...</source>
        <translation>APK-Ordner &amp;einlesen...</translation>
    </message>
</context>
<context>
    <name>AppColumns</name>
    <message>
        <source>App Name</source>
        <translation>App-Name</translation>
    </message>
</context>
<context>
    <name>RenameFields</name>
    <message>
        <source>The file name is empty.</source>
        <translation>Der Dateiname ist leer.</translation>
    </message>
</context>
</TS>
