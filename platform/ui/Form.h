#pragma once

#include "ui/Dialogs.h"

#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <map>
#include <memory>

namespace erp::ui {

/// What closing a window does, decided by its close handler.
enum class CloseAction { None, Hide, Free };

/// The base of every module window. A window's component name is its objectName; its caption is
/// the window title. Handlers are plain members (std::function) that a derived window assigns in
/// its constructor, calling its base's handler first where it has one; every method works on a
/// window that was never shown. (A destroy handler has no place here: by the time this base's
/// destructor runs, the derived window is gone; derived windows clean up in their destructors.)
///
/// Owner: a QWidget owner becomes the Qt parent (the window stays a top-level window); any other
/// QObject owner deletes the window when it is destroyed. Without an owner the creator owns it.
class Form : public QWidget
{
    Q_OBJECT

public:
    explicit Form(QObject *owner = nullptr);
    ~Form() override;

    /// Component name (objectName).
    QString name() const { return objectName(); }
    void setName(const QString &name) { setObjectName(name); }
    /// Caption (window title).
    QString caption() const { return windowTitle(); }
    void setCaption(const QString &caption) { setWindowTitle(caption); }
    /// The owner given at creation (may be gone).
    QObject *owner() const { return m_owner; }

    /// Shows the window modally through the dialog service and returns its modal result. The
    /// modal result is reset first. An exception of the show handler reaches the caller.
    Result showModal();
    /// Shows the window modelessly; an exception of the show handler reaches the caller.
    void showForm();
    /// True while a modal run of this window is in progress.
    bool isModal() const { return m_modal; }

    Result modalResult() const { return m_modalResult; }
    /// Sets the modal result. While the window runs modally, a result other than None closes
    /// it (close query and close handlers run; a veto leaves it open with the result None).
    void setModalResult(Result result);

    /// Closes the window: while modal, sets the modal result Cancel; otherwise runs the close
    /// query and the close handler and then hides, frees (deleteLater) or keeps the window.
    /// Exceptions of the handlers reach the caller.
    void close();

    /// Calls the close-query handler; true when the window may close.
    bool closeQuery();

    /// Form-level key preview: when on, onKeyDown and onKeyPress see the keys of every control
    /// of the window before the control does.
    bool keyPreview() const { return m_keyPreview; }
    void setKeyPreview(bool on) { m_keyPreview = on; }

    /// The control that has (or, in a window not active or not shown, will get) the focus.
    QWidget *activeControl() const;
    /// Gives a control the focus (also in a window not shown). The control left runs its exit
    /// check first, as when the user moves the focus: when it vetoes, its exception reaches the
    /// caller and the focus stays. A null control only clears the focus, running nothing (see
    /// clearActiveControl).
    void setActiveControl(QWidget *control);
    /// Runs the exit check of the active control and leaves the window without an active
    /// control. When the check vetoes, its exception (erp::Abort for a refusal) reaches the
    /// caller and the control stays active.
    void clearActiveControl();

    /// An exit check of an edit: runs when the focus leaves the edit. Throwing vetoes the move:
    /// the focus returns to the edit and the pending action stops (erp::Abort silently, other
    /// exceptions through the application's exception handler). An empty handler removes it.
    void setExitHandler(QWidget *edit, std::function<void()> handler);
    /// Runs the exit check of a control now (nothing when it has none); exceptions reach the caller.
    void runExit(QWidget *control);

    /// Moves the focus to the next (or previous) control in tab order, running the exit check
    /// of the control left first; false when that check vetoed (then the focus stays).
    bool selectNext(bool forward = true);

    /// Handlers of the window's events.
    std::function<void()> onCreate;
    std::function<void()> onShow;
    std::function<void()> onHide;
    std::function<void(CloseAction &action)> onClose;
    std::function<void(bool &canClose)> onCloseQuery;
    /// Key down: key is a Qt::Key; setting it to 0 consumes the key.
    std::function<void(int &key, Qt::KeyboardModifiers modifiers)> onKeyDown;
    /// Character typed (Enter is '\r', Esc is 0x1b); setting it to QChar() consumes it.
    std::function<void(QChar &key)> onKeyPress;

    /// Runs onCreate; called once by create() after the window's constructor.
    void runCreate();

signals:
    /// The modal run ended (the window closed with a modal result).
    void modalFinished(int result);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    bool ownsWidget(QObject *object) const;
    bool runExitGuarded(QWidget *control);
    bool previewKey(QWidget *target, QKeyEvent *event);
    bool checkExitBeforeClick(QWidget *target);
    void applyCloseAction(CloseAction action);

    QPointer<QObject> m_owner;
    Result m_modalResult = Result::None;
    bool m_modal = false;
    bool m_keyPreview = false;
    bool m_inExit = false;
    bool m_inKeyPreview = false;
    bool m_showFromCode = false;
    CloseAction m_modalCloseAction = CloseAction::Hide;
    std::exception_ptr m_showError;
    QPointer<QWidget> m_exitDone;
    std::map<QWidget *, std::function<void()>> m_exitHandlers;
};

/// Creates a window (new T(owner, args...)) and runs its create handler; when that throws,
/// the window is deleted and the exception reaches the caller.
template<typename T, typename... Args>
T *create(QObject *owner, Args &&...args)
{
    std::unique_ptr<T> form(new T(owner, std::forward<Args>(args)...));
    form->runCreate();
    return form.release();
}

} // namespace erp::ui
