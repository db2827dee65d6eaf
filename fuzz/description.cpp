// The store description as the details window lays it out: the bounds check, the text it falls
// back to, and the layout of what passes as markup, which must come back in reasonable time.
#include "fuzz_app.h"

#include "details/description_markup.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The layout measures text with fonts, which needs the application of a GUI.
    static int argc = 1;
    static char name[] = "quillbox-fuzz";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;

    const QString markup = QString::fromUtf8(FuzzBytes(data, size));
    const DescriptionContent content = BoundedDescription(markup);
    if (content.Text.size() > MaxDescriptionChars) {
        std::fprintf(stderr, "%lld characters handed to the layout\n", static_cast<long long>(content.Text.size()));
        std::abort();
    }
    QTextDocument document;
    document.setTextWidth(600);
    if (content.Rich)
        document.setHtml(content.Text);
    else
        document.setPlainText(content.Text);
    (void)document.documentLayout()->documentSize();
    return 0;
}
