#pragma once

#include <QList>
#include <QString>

#include <deque>
#include <functional>
#include <map>

class QWidget;

namespace erp::ui {

/// Answer of a message box and result of a modal run; the values are the platform's (Yes is 6).
enum class Result : int {
    None = 0,
    Ok = 1,
    Cancel = 2,
    Abort = 3,
    Retry = 4,
    Ignore = 5,
    Yes = 6,
    No = 7,
    All = 8,
    NoToAll = 9,
    YesToAll = 10,
    Close = 11,
};

/// The buttons of a message box, in the order they are shown; each answers its own Result.
using Buttons = QList<Result>;

/// The icon (and so the kind) of a message box.
enum class Icon { None, Information, Warning, Error, Confirmation };

/// One message box as asked for and as answered.
struct Message
{
    QString text;
    QString caption;
    Icon icon = Icon::None;
    Buttons buttons;
    Result answer = Result::None;
};

/// What a file-name chooser is asked for. The filter is written the platform's way:
/// "Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS" (description|patterns pairs).
struct FileDialogOptions
{
    QString title;
    QString filter;
    /// Appended (after a dot) to a chosen name that has no extension, as the platform does.
    QString defaultExtension;
    QString initialDirectory;
    QString fileName;
    QWidget *parent = nullptr; // not owned
};

/// The one service through which every message box, question, modal run and file chooser goes.
class Dialogs
{
public:
    virtual ~Dialogs();

    /// Shows a message box and returns the button pressed (Cancel when it was closed without one).
    virtual Result message(const QString &text,
                           const QString &caption,
                           Icon icon,
                           const Buttons &buttons)
        = 0;

    /// Runs a window modally until it ends its modal run; returns its modal result. The window is
    /// shown when it is not visible yet. A QDialog answers Ok when accepted, Cancel when rejected.
    virtual Result runModal(QWidget *window) = 0;

    /// Asks for a file name to save; empty when cancelled. Applies the default extension.
    QString saveFileName(const FileDialogOptions &options);
    /// Asks for an existing file name to open; empty when cancelled. Applies the default extension.
    QString openFileName(const FileDialogOptions &options);

protected:
    virtual QString chooseSaveFile(const FileDialogOptions &options) = 0;
    virtual QString chooseOpenFile(const FileDialogOptions &options) = 0;
};

/// The interactive implementation on Qt's own dialogs.
class QtDialogs : public Dialogs
{
public:
    Result message(const QString &text,
                   const QString &caption,
                   Icon icon,
                   const Buttons &buttons) override;
    Result runModal(QWidget *window) override;

protected:
    QString chooseSaveFile(const FileDialogOptions &options) override;
    QString chooseOpenFile(const FileDialogOptions &options) override;
};

/// A scripted implementation for tests: nothing ever blocks. Message boxes take queued answers
/// (or the handler's, or else their first button) and are all recorded; modal runs call a
/// handler chosen by the window's objectName, else the next queued one, else end with Cancel.
class ScriptedDialogs : public Dialogs
{
public:
    /// A modal-run handler gets the shown window and may drive it (set fields, click buttons,
    /// set its modal result). A result other than None returned by it becomes the window's modal
    /// result (for a Form through its close protocol).
    using ModalHandler = std::function<Result(QWidget *window)>;
    using MessageHandler = std::function<Result(const Message &message)>;

    Result message(const QString &text,
                   const QString &caption,
                   Icon icon,
                   const Buttons &buttons) override;
    Result runModal(QWidget *window) override;

    /// Queues the answer of the next message box.
    void pushAnswer(Result answer);
    /// Answers message boxes when no queued answer is left.
    void setMessageHandler(MessageHandler handler);
    /// Handles every modal run of windows with this objectName.
    void onModal(const QString &objectName, ModalHandler handler);
    /// Queues a handler for the next modal run of a window without a handler of its own.
    void pushModal(ModalHandler handler);
    /// Queues the name the next file chooser returns (empty: cancelled).
    void pushFileName(const QString &fileName);

    /// Every message box shown, in order.
    const QList<Message> &messages() const { return m_messages; }
    /// The last message box shown; throws std::logic_error when there was none.
    const Message &lastMessage() const;
    /// objectNames of the windows run modally, in order.
    const QStringList &modalRuns() const { return m_modalRuns; }
    /// Options of every file chooser asked for, in order.
    const QList<FileDialogOptions> &fileRequests() const { return m_fileRequests; }
    /// Forgets the records (not the queued answers and handlers).
    void clearRecords();
    /// Queued answers, handlers and file names not used yet.
    int pendingAnswers() const { return int(m_answers.size()); }
    int pendingModals() const { return int(m_modalQueue.size()); }

protected:
    QString chooseSaveFile(const FileDialogOptions &options) override;
    QString chooseOpenFile(const FileDialogOptions &options) override;

private:
    QString nextFileName(const FileDialogOptions &options);

    std::deque<Result> m_answers;
    MessageHandler m_messageHandler;
    std::map<QString, ModalHandler> m_modalHandlers;
    std::deque<ModalHandler> m_modalQueue;
    std::deque<QString> m_fileNames;
    QList<Message> m_messages;
    QStringList m_modalRuns;
    QList<FileDialogOptions> m_fileRequests;
};

/// The dialog service in use (QtDialogs unless a test installed another).
Dialogs &dialogs();
/// Installs a service (not owned; nullptr restores the interactive one); returns the previous.
Dialogs *setDialogs(Dialogs *service);

/// Installs a service for the lifetime of this guard (tests).
class ScopedDialogs
{
public:
    explicit ScopedDialogs(Dialogs *service)
        : m_previous(setDialogs(service))
    {}
    ~ScopedDialogs() { setDialogs(m_previous); }
    ScopedDialogs(const ScopedDialogs &) = delete;
    ScopedDialogs &operator=(const ScopedDialogs &) = delete;

private:
    Dialogs *m_previous;
};

/// The caption a message dialog takes from its icon ("Warning", "Error", "Information",
/// "Confirm"); the application's title for Icon::None.
QString defaultCaption(Icon icon);
/// The application's title (display name, else name) used as the caption of plain messages.
QString applicationTitle();

/// A plain message with an OK button and the application's title as caption.
Result showMessage(const QString &text);
/// A message dialog captioned by its icon.
Result messageDlg(const QString &text, Icon icon, const Buttons &buttons);

/// Windows-style message-box flags, as the module passes them.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_ICONHAND = 0x10;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONSTOP = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONASTERISK = 0x40;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_DEFBUTTON1 = 0x000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;

/// Windows-style answers of messageBox (the same numbers as Result).
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

/// A Windows-style message box: buttons and icon from MB_ flags; returns the ID of the answer.
int messageBox(const QString &text, const QString &caption, unsigned flags = MB_OK);

/// The buttons and icon that MB_ flags stand for.
Buttons buttonsFromFlags(unsigned flags);
Icon iconFromFlags(unsigned flags);

} // namespace erp::ui
