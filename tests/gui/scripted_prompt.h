#pragma once

// A prompt that answers the program from a script, for GUI tests. Each
// expected prompt names its caption and a part of its text; the prompts must
// come in the order given. A prompt that was not expected fails the test with
// its text and gets the answer a user pressing Escape would give, so a test
// never hangs on a box; expectations still unmet when the script is destroyed
// fail the test too. Installs itself for as long as it lives.

#include "common/prompt.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>

class ScriptedPrompt : public Prompt
{
public:
    enum class PromptKind { Message, Directory, File };

    // What a prompt showed.
    struct ShownPrompt
    {
        PromptKind Kind;
        QString Caption;
        QString Text; // the message, or the start folder of a chooser
        QMessageBox::Icon Icon = QMessageBox::NoIcon;
        QMessageBox::StandardButton DefaultButton = QMessageBox::NoButton;
    };

    ScriptedPrompt() { SetPrompt(this); }
    ~ScriptedPrompt() override
    {
        SetPrompt(nullptr);
        for (const Expectation &e : m_script)
            if (!e.Optional)
                Fail(QStringLiteral("an expected prompt never came: \"%1\" with \"%2\"").arg(e.Caption, e.TextPart));
    }
    ScriptedPrompt(const ScriptedPrompt &) = delete;
    ScriptedPrompt &operator=(const ScriptedPrompt &) = delete;

    // The next prompt is a message box with this caption whose text contains
    // textPart (empty: any text). answer: the button pressed; NoButton presses
    // the box's default button. whileShown runs while the box "is up", before
    // it is answered.
    ScriptedPrompt &ExpectMessage(const QString &caption, const QString &textPart,
                                   QMessageBox::StandardButton answer = QMessageBox::NoButton,
                                   std::function<void()> whileShown = {})
    {
        m_script.append({PromptKind::Message, caption, textPart, answer, QString(), std::move(whileShown), false});
        return *this;
    }
    // A message box that may come here or not at all.
    ScriptedPrompt &AllowMessage(const QString &caption, const QString &textPart,
                                  QMessageBox::StandardButton answer = QMessageBox::NoButton)
    {
        m_script.append({PromptKind::Message, caption, textPart, answer, QString(), {}, true});
        return *this;
    }
    // The next prompt is a folder chooser; answer empty: the user cancels.
    ScriptedPrompt &ExpectDirectory(const QString &caption, const QString &answer)
    {
        m_script.append({PromptKind::Directory, caption, QString(), QMessageBox::NoButton, answer, {}, false});
        return *this;
    }
    // The next prompt is a file chooser; answer empty: the user cancels.
    ScriptedPrompt &ExpectFile(const QString &caption, const QString &answer)
    {
        m_script.append({PromptKind::File, caption, QString(), QMessageBox::NoButton, answer, {}, false});
        return *this;
    }
    // The answer of OpenUrl (whether a browser "started").
    void SetOpenUrlResult(bool result) { m_openUrlResult = result; }

    // Every prompt shown so far, expected or not.
    const QList<ShownPrompt> &Shown() const { return m_shown; }
    // The message texts shown so far.
    QStringList Messages() const
    {
        QStringList texts;
        for (const ShownPrompt &s : m_shown)
            if (s.Kind == PromptKind::Message)
                texts << s.Text;
        return texts;
    }
    const QStringList &OpenedUrls() const { return m_urls; }
    const QStringList &ClipboardTexts() const { return m_clipboard; }
    const QStringList &OpenedFolders() const { return m_folders; }
    // What went against the script so far.
    const QStringList &Failures() const { return m_failures; }
    // Every required prompt came and nothing unexpected did; Report() says what did not.
    bool Finished() const
    {
        for (const Expectation &e : m_script)
            if (!e.Optional)
                return false;
        return m_failures.isEmpty();
    }
    QString Report() const
    {
        QStringList lines = m_failures;
        for (const Expectation &e : m_script)
            if (!e.Optional)
                lines << QStringLiteral("still expected: \"%1\" with \"%2\"").arg(e.Caption, e.TextPart);
        return lines.join(QLatin1Char('\n'));
    }

    QMessageBox::StandardButton Message(QWidget *, QMessageBox::Icon icon, const QString &caption, const QString &text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override
    {
        m_shown.append({PromptKind::Message, caption, text, icon, defaultButton});
        Expectation e;
        if (!Take(PromptKind::Message, caption, text, e))
            return EscapeAnswer(buttons);
        if (e.WhileShown)
            e.WhileShown();
        const QMessageBox::StandardButton answer = e.Answer == QMessageBox::NoButton ? defaultButton : e.Answer;
        if (!(buttons & answer)) {
            Fail(QStringLiteral("the box \"%1\" has no button %2: %3").arg(caption).arg(int(answer)).arg(text));
            return EscapeAnswer(buttons);
        }
        return answer;
    }
    QString ExistingDirectory(QWidget *, const QString &caption, const QString &startDir) override
    {
        m_shown.append({PromptKind::Directory, caption, startDir});
        Expectation e;
        return Take(PromptKind::Directory, caption, QString(), e) ? e.Path : QString();
    }
    QString OpenFileName(QWidget *, const QString &caption, const QString &startDir, const QString &) override
    {
        m_shown.append({PromptKind::File, caption, startDir});
        Expectation e;
        return Take(PromptKind::File, caption, QString(), e) ? e.Path : QString();
    }
    bool OpenUrl(const QString &url) override
    {
        m_urls << url;
        return m_openUrlResult;
    }
    bool OpenFolder(const QString &folder) override
    {
        m_folders << folder;
        return true;
    }
    void SetClipboardText(const QString &text) override { m_clipboard << text; }

private:
    struct Expectation
    {
        PromptKind Kind = PromptKind::Message;
        QString Caption;
        QString TextPart;
        QMessageBox::StandardButton Answer = QMessageBox::NoButton;
        QString Path;
        std::function<void()> WhileShown;
        bool Optional = false;
    };

    static QString KindName(PromptKind kind)
    {
        switch (kind) {
        case PromptKind::Message: return QStringLiteral("message box");
        case PromptKind::Directory: return QStringLiteral("folder chooser");
        case PromptKind::File: return QStringLiteral("file chooser");
        }
        return QString();
    }

    // Takes the expectation this prompt meets, passing over optional ones it does not.
    bool Take(PromptKind kind, const QString &caption, const QString &text, Expectation &taken)
    {
        while (!m_script.isEmpty()) {
            const Expectation &e = m_script.first();
            if (e.Kind == kind && e.Caption == caption && text.contains(e.TextPart)) {
                taken = m_script.takeFirst();
                return true;
            }
            if (!e.Optional)
                break;
            m_script.removeFirst();
        }
        Fail(QStringLiteral("unexpected %1 \"%2\": %3").arg(KindName(kind), caption, text));
        return false;
    }

    static QMessageBox::StandardButton EscapeAnswer(QMessageBox::StandardButtons buttons)
    {
        for (QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
            if (buttons & b)
                return b;
        return QMessageBox::NoButton;
    }

    void Fail(const QString &message)
    {
        m_failures << message;
        QTest::qFail(message.toUtf8().constData(), __FILE__, __LINE__);
    }

    QList<Expectation> m_script;
    QList<ShownPrompt> m_shown;
    QStringList m_failures;
    QStringList m_urls;
    QStringList m_clipboard;
    QStringList m_folders;
    bool m_openUrlResult = true;
};
