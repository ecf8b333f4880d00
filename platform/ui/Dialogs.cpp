/*
 * Routes message boxes, modal windows and file choosers through one replaceable Dialogs service.
 * The free functions at the end translate captions and Windows-style flags, then call whatever
 * dialogs() returns: the installed service, or a shared QtDialogs when none is installed.
 * QtDialogs shows real windows and blocks until they end, while ScriptedDialogs takes its answers
 * from queues and handlers filled beforehand and records what was asked. File names from either
 * service pass through the base class, which adds the default extension.
 */
#include "Dialogs.h"

#include "Form.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <stdexcept>

namespace erp::ui {

Dialogs::~Dialogs() = default;

namespace {

// The platform appends the default extension to a chosen name that has none.
QString withDefaultExtension(const QString &fileName, const QString &extension)
{
    // An empty name means nothing was chosen and must stay empty, or a cancelled dialog would come
    // back as a bare extension.
    if (fileName.isEmpty() || extension.isEmpty())
        return fileName;
    // Any suffix counts, not just the default one: with "txt" as the default, "report" becomes
    // "report.txt" but "report.v2" stays as it is.
    if (!QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName + QLatin1Char('.') + extension;
}

// "Desc (*.a)|*.A|Other|*.B" becomes Qt's "Desc (*.a) (*.A);;Other (*.B)".
QString qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are taken in pairs of description and patterns; a last description without patterns is
    // dropped, and an empty filter gives an empty result.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        // Several patterns are separated by semicolons in the input but by blanks in Qt, so
        // "*.a;*.b" becomes "(*.a *.b)".
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts.at(i) + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

// Not owned: whoever installs a service must keep it alive until another one, or null, is
// installed.
Dialogs *g_installed = nullptr;

} // namespace

QString Dialogs::saveFileName(const FileDialogOptions &options)
{
    return withDefaultExtension(chooseSaveFile(options), options.defaultExtension);
}

QString Dialogs::openFileName(const FileDialogOptions &options)
{
    return withDefaultExtension(chooseOpenFile(options), options.defaultExtension);
}

// --- QtDialogs --------------------------------------------------------------------------------

namespace {

// Results without a standard Qt button give NoButton, so message() deals with Result::All before
// calling this.
QMessageBox::StandardButton standardButton(Result r)
{
    switch (r) {
    case Result::Ok:
        return QMessageBox::Ok;
    case Result::Cancel:
        return QMessageBox::Cancel;
    case Result::Abort:
        return QMessageBox::Abort;
    case Result::Retry:
        return QMessageBox::Retry;
    case Result::Ignore:
        return QMessageBox::Ignore;
    case Result::Yes:
        return QMessageBox::Yes;
    case Result::No:
        return QMessageBox::No;
    case Result::NoToAll:
        return QMessageBox::NoToAll;
    case Result::YesToAll:
        return QMessageBox::YesToAll;
    case Result::Close:
        return QMessageBox::Close;
    case Result::All:
    case Result::None:
        break;
    }
    return QMessageBox::NoButton;
}

QMessageBox::Icon messageIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::Confirmation:
        return QMessageBox::Question;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

Result QtDialogs::message(const QString &text,
                          const QString &caption,
                          Icon icon,
                          const Buttons &buttons)
{
    QMessageBox box(messageIcon(icon),
                    caption,
                    text,
                    QMessageBox::NoButton,
                    QApplication::activeWindow());
    // The module writes a line break as a lone carriage return.
    QString shown = text;
    // The pair has to be replaced first; otherwise each "\r\n" would turn into two line breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(shown);
    // Maps each created button back to its result, which also covers the custom "All" button that
    // has no standard code.
    std::map<QAbstractButton *, Result> answers;
    const Buttons effective = buttons.isEmpty() ? Buttons{Result::Ok} : buttons;
    for (Result r : effective) {
        // Qt has no standard "All" button.
        QPushButton *b = r == Result::All
                             ? box.addButton(QStringLiteral("&All"), QMessageBox::AcceptRole)
                             : box.addButton(standardButton(r));
        answers[b] = r;
        // The first button in the list becomes the default, so the order of the caller's list
        // matters.
        if (!box.defaultButton())
            box.setDefaultButton(b);
    }
    box.exec();
    const auto it = answers.find(box.clickedButton());
    // When the box ends without one of these buttons being recorded as clicked, the answer is
    // Cancel.
    return it == answers.end() ? Result::Cancel : it->second;
}

// Runs a QDialog through its own exec(); any other widget is made to block with a local event loop
// that ends when the window is hidden or destroyed, or when a Form reports the end of its modal
// run.
Result QtDialogs::runModal(QWidget *window)
{
    if (auto *dialog = qobject_cast<QDialog *>(window))
        return dialog->exec() == QDialog::Accepted ? Result::Ok : Result::Cancel;

    // The window may be deleted while the loop runs; the guard then turns null and the code below
    // leaves the window alone.
    QPointer<QWidget> guard(window);
    auto *form = qobject_cast<Form *>(window);
    // A form that already holds a result has finished its run, so it is neither shown nor waited
    // for.
    if (form && form->modalResult() != Result::None)
        return form->modalResult();
    const Qt::WindowModality previous = window->windowModality();
    // Qt applies a modality change only when a window is shown, so a window already visible keeps
    // the modality it has.
    if (!window->isVisible()) {
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
    }
    window->raise();
    window->activateWindow();

    QEventLoop loop;
    if (form)
        QObject::connect(form, &Form::modalFinished, &loop, &QEventLoop::quit);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    // A window hidden by other means also ends its run.
    struct HideWatcher : QObject
    {
        QEventLoop *loop;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Hide)
                loop->quit();
            // Returning false lets the window still receive the event; the watcher only observes.
            return false;
        }
    } watcher;
    watcher.loop = &loop;
    window->installEventFilter(&watcher);
    // A window already hidden by now has sent its Hide event before the watcher was in place, so
    // nothing might be left to end the loop.
    if (window->isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (!guard)
        return Result::Cancel;
    window->removeEventFilter(&watcher);
    window->setWindowModality(previous);
    // A form hidden without setting a result counts as cancelled.
    if (form)
        return form->modalResult() == Result::None ? Result::Cancel : form->modalResult();
    return Result::Cancel;
}

QString QtDialogs::chooseSaveFile(const FileDialogOptions &options)
{
    QString start = options.initialDirectory;
    // A relative name is joined to the initial directory, while QDir returns an absolute name
    // unchanged.
    if (!options.fileName.isEmpty())
        start = QDir(start).filePath(options.fileName);
    // The dialog does not ask before an existing file is chosen, so a caller that needs that
    // question must ask it. The final name is known only after saveFileName() has added any
    // extension.
    return QFileDialog::getSaveFileName(options.parent,
                                        options.title,
                                        start,
                                        qtFilter(options.filter),
                                        nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString QtDialogs::chooseOpenFile(const FileDialogOptions &options)
{
    QString start = options.initialDirectory;
    if (!options.fileName.isEmpty())
        start = QDir(start).filePath(options.fileName);
    return QFileDialog::getOpenFileName(options.parent,
                                        options.title,
                                        start,
                                        qtFilter(options.filter));
}

// --- ScriptedDialogs --------------------------------------------------------------------------

Result ScriptedDialogs::message(const QString &text,
                                const QString &caption,
                                Icon icon,
                                const Buttons &buttons)
{
    // The answer comes from the queue first, then from the handler, and last from the first button
    // offered, or Ok when there are none.
    Message m{text, caption, icon, buttons, Result::None};
    if (!m_answers.empty()) {
        m.answer = m_answers.front();
        m_answers.pop_front();
    } else if (m_messageHandler) {
        m.answer = m_messageHandler(m);
    } else {
        m.answer = buttons.isEmpty() ? Result::Ok : buttons.front();
    }
    // Recorded only once the answer is known, so a handler calling lastMessage() gets the message
    // before this one.
    m_messages << m;
    return m.answer;
}

Result ScriptedDialogs::runModal(QWidget *window)
{
    // Every run is recorded, including one that returns early because the form already has a
    // result.
    m_modalRuns << window->objectName();
    ModalHandler handler;
    if (const auto it = m_modalHandlers.find(window->objectName()); it != m_modalHandlers.end()) {
        // A handler registered by name takes precedence and is copied, so it serves later runs and
        // may unregister itself while running. A queued one is used once, and is taken even if the
        // form turns out to be finished.
        handler = it->second;
    } else if (!m_modalQueue.empty()) {
        handler = std::move(m_modalQueue.front());
        m_modalQueue.pop_front();
    }

    QPointer<QWidget> guard(window);
    auto *form = qobject_cast<Form *>(window);
    // A window that ended its own run while it was being shown is not shown again.
    if (form && form->modalResult() != Result::None)
        return form->modalResult();
    if (!window->isVisible())
        window->show();
    // Without a handler the run counts as cancelled.
    Result answer = Result::Cancel;
    if (handler)
        answer = handler(window);
    // The handler may have deleted the window, in which case only its answer is left to return.
    if (!guard)
        return answer == Result::None ? Result::Cancel : answer;

    if (form) {
        // A handler that returns None leaves the form's own result alone, and the value returned
        // below is read back from the form.
        if (form->isModal() && answer != Result::None)
            form->setModalResult(answer);
        // A run the script left open (or whose close was vetoed) ends here: no test may block.
        if (form->isVisible())
            form->hide();
        return form->modalResult();
    }
    window->hide();
    return answer;
}

// Queued answers are used once each, in the order pushed, and go ahead of the message handler.
void ScriptedDialogs::pushAnswer(Result answer)
{
    m_answers.push_back(answer);
}

void ScriptedDialogs::setMessageHandler(MessageHandler handler)
{
    m_messageHandler = std::move(handler);
}

// Registering again under the same name replaces the handler; an empty one removes it, so that
// runs of that window use the queue again.
void ScriptedDialogs::onModal(const QString &objectName, ModalHandler handler)
{
    if (handler)
        m_modalHandlers[objectName] = std::move(handler);
    else
        m_modalHandlers.erase(objectName);
}

// An empty handler may be queued too: it uses up its turn and the run ends as cancelled.
void ScriptedDialogs::pushModal(ModalHandler handler)
{
    m_modalQueue.push_back(std::move(handler));
}

// Save and open requests draw from this same queue, so names must be pushed in the order the
// dialogs will appear.
void ScriptedDialogs::pushFileName(const QString &fileName)
{
    m_fileNames.push_back(fileName);
}

// Throws when nothing was recorded. The reference is into the record list, so copy the message
// before showing another or clearing the records.
const Message &ScriptedDialogs::lastMessage() const
{
    if (m_messages.isEmpty())
        throw std::logic_error("no message box was shown");
    return m_messages.constLast();
}

// Forgets only what was recorded; queued answers, file names and handlers stay in force.
void ScriptedDialogs::clearRecords()
{
    m_messages.clear();
    m_modalRuns.clear();
    m_fileRequests.clear();
}

QString ScriptedDialogs::nextFileName(const FileDialogOptions &options)
{
    // The request is kept even when no name is queued; the empty result then plays a cancelled
    // dialog.
    m_fileRequests << options;
    if (m_fileNames.empty())
        return {};
    QString name = m_fileNames.front();
    m_fileNames.pop_front();
    return name;
}

QString ScriptedDialogs::chooseSaveFile(const FileDialogOptions &options)
{
    return nextFileName(options);
}

QString ScriptedDialogs::chooseOpenFile(const FileDialogOptions &options)
{
    return nextFileName(options);
}

// --- the service and its conveniences ---------------------------------------------------------

Dialogs &dialogs()
{
    if (g_installed)
        return *g_installed;
    static QtDialogs interactive;
    return interactive;
}

// Returns the earlier service so that a caller can put it back; passing null brings back the Qt
// dialogs.
Dialogs *setDialogs(Dialogs *service)
{
    Dialogs *previous = g_installed;
    g_installed = service;
    return previous;
}

QString applicationTitle()
{
    const QString display = QGuiApplication::applicationDisplayName();
    return display.isEmpty() ? QCoreApplication::applicationName() : display;
}

QString defaultCaption(Icon icon)
{
    switch (icon) {
    case Icon::Warning:
        return QStringLiteral("Warning");
    case Icon::Error:
        return QStringLiteral("Error");
    case Icon::Information:
        return QStringLiteral("Information");
    case Icon::Confirmation:
        return QStringLiteral("Confirm");
    case Icon::None:
        break;
    }
    return applicationTitle();
}

Result showMessage(const QString &text)
{
    return dialogs().message(text, applicationTitle(), Icon::None, {Result::Ok});
}

Result messageDlg(const QString &text, Icon icon, const Buttons &buttons)
{
    return dialogs().message(text, defaultCaption(icon), icon, buttons);
}

// Only the low four bits choose the buttons, and an unknown value gives a single Ok. With the
// Windows values, MB_YESNO | MB_ICONQUESTION is 0x24: the 4 gives Yes and No here, and the 0x20
// gives Confirmation in iconFromFlags().
Buttons buttonsFromFlags(unsigned flags)
{
    switch (flags & 0xF) {
    case MB_OKCANCEL:
        return {Result::Ok, Result::Cancel};
    case MB_ABORTRETRYIGNORE:
        return {Result::Abort, Result::Retry, Result::Ignore};
    case MB_YESNOCANCEL:
        return {Result::Yes, Result::No, Result::Cancel};
    case MB_YESNO:
        return {Result::Yes, Result::No};
    case MB_RETRYCANCEL:
        return {Result::Retry, Result::Cancel};
    default:
        return {Result::Ok};
    }
}

Icon iconFromFlags(unsigned flags)
{
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        return Icon::Error;
    case MB_ICONQUESTION:
        return Icon::Confirmation;
    case MB_ICONWARNING:
        return Icon::Warning;
    case MB_ICONINFORMATION:
        return Icon::Information;
    default:
        return Icon::None;
    }
}

int messageBox(const QString &text, const QString &caption, unsigned flags)
{
    // The enum's numeric value is what callers receive, so renumbering Result would change the
    // answers they compare against.
    return static_cast<int>(
        dialogs().message(text, caption, iconFromFlags(flags), buttonsFromFlags(flags)));
}

} // namespace erp::ui
