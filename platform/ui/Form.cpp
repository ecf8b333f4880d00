#include "Form.h"

#include "ui/Handlers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace erp::ui {

Form::Form(QObject *owner)
    : QWidget(qobject_cast<QWidget *>(owner), Qt::Window)
    , m_owner(owner)
{
    if (owner && !owner->isWidgetType())
        connect(owner, &QObject::destroyed, this, [this] { delete this; });
    // Key preview and exit checks must see events of every control before the control does.
    qApp->installEventFilter(this);
}

Form::~Form()
{
    if (qApp)
        qApp->removeEventFilter(this);
    // The edits die after this part of the window (in QWidget's destructor): their destroyed
    // signals must not reach the map that is about to go.
    for (const auto &entry : m_exitHandlers)
        disconnect(entry.first, &QObject::destroyed, this, nullptr);
}

void Form::runCreate()
{
    if (onCreate)
        onCreate();
}

// --- showing and closing ----------------------------------------------------------------------

void Form::showForm()
{
    m_showFromCode = true;
    m_showError = nullptr;
    show();
    m_showFromCode = false;
    if (m_showError) {
        std::exception_ptr error = std::exchange(m_showError, nullptr);
        hide();
        std::rethrow_exception(error);
    }
}

Result Form::showModal()
{
    if (m_modal)
        throw std::logic_error("window is already running modally");
    QPointer<Form> self(this);
    m_modalResult = Result::None;
    m_modalCloseAction = CloseAction::Hide;
    m_modal = true;
    // Modality only takes effect when a window is shown, so it is set before the show.
    const Qt::WindowModality previousModality = windowModality();
    if (isHidden())
        setWindowModality(Qt::ApplicationModal);
    Result result = Result::Cancel;
    try {
        showForm();
        result = dialogs().runModal(this);
    } catch (...) {
        if (self) {
            m_modal = false;
            hide();
            setWindowModality(previousModality);
        }
        throw;
    }
    if (!self)
        return result;
    m_modal = false;
    if (isVisible())
        hide();
    setWindowModality(previousModality);
    if (m_modalResult == Result::None)
        m_modalResult = result == Result::None ? Result::Cancel : result;
    if (m_modalCloseAction == CloseAction::Free)
        deleteLater();
    return m_modalResult;
}

void Form::setModalResult(Result result)
{
    m_modalResult = result;
    if (!m_modal || !isVisible() || result == Result::None)
        return;
    if (!closeQuery()) {
        m_modalResult = Result::None;
        return;
    }
    CloseAction action = CloseAction::Hide;
    if (onClose)
        onClose(action);
    if (action == CloseAction::None) {
        m_modalResult = Result::None;
        return;
    }
    m_modalCloseAction = action;
    hide();
    emit modalFinished(static_cast<int>(result));
}

bool Form::closeQuery()
{
    bool canClose = true;
    if (onCloseQuery)
        onCloseQuery(canClose);
    return canClose;
}

void Form::close()
{
    if (m_modal) {
        setModalResult(Result::Cancel);
        return;
    }
    if (!closeQuery())
        return;
    CloseAction action = CloseAction::Hide;
    if (onClose)
        onClose(action);
    applyCloseAction(action);
}

void Form::applyCloseAction(CloseAction action)
{
    switch (action) {
    case CloseAction::None:
        break;
    case CloseAction::Hide:
        hide();
        break;
    case CloseAction::Free:
        hide();
        deleteLater();
        break;
    }
}

void Form::closeEvent(QCloseEvent *event)
{
    // The close protocol decides; Qt must not hide or delete the window on its own.
    event->ignore();
    guard([this] { close(); });
}

void Form::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || !onShow)
        return;
    if (m_showFromCode) {
        try {
            onShow();
        } catch (...) {
            m_showError = std::current_exception();
        }
    } else {
        guard(onShow);
    }
}

void Form::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous() && onHide)
        guard(onHide);
}

// --- focus and exit checks --------------------------------------------------------------------

QWidget *Form::activeControl() const
{
    QWidget *f = focusWidget();
    return f == this ? nullptr : f;
}

void Form::setActiveControl(QWidget *control)
{
    if (!control) {
        if (QWidget *current = activeControl()) {
            m_exitDone = current;
            current->clearFocus();
            m_exitDone = nullptr;
        }
        return;
    }
    // The control left gets its exit check as when the user moves the focus; a veto stops here,
    // before the focus moves, and reaches the caller so that its action stops too.
    QWidget *current = activeControl();
    if (current && current != control && !current->isAncestorOf(control))
        runExit(current);
    m_exitDone = activeControl();
    control->setFocus(Qt::OtherFocusReason);
    m_exitDone = nullptr;
}

void Form::clearActiveControl()
{
    QWidget *current = activeControl();
    if (!current)
        return;
    runExit(current);
    setActiveControl(nullptr);
}

void Form::setExitHandler(QWidget *edit, std::function<void()> handler)
{
    if (!edit)
        return;
    if (!handler) {
        m_exitHandlers.erase(edit);
        return;
    }
    if (m_exitHandlers.find(edit) == m_exitHandlers.end())
        connect(edit, &QObject::destroyed, this, [this, edit] { m_exitHandlers.erase(edit); });
    m_exitHandlers[edit] = std::move(handler);
}

void Form::runExit(QWidget *control)
{
    const auto it = m_exitHandlers.find(control);
    if (it == m_exitHandlers.end() || m_inExit)
        return;
    const std::function<void()> handler = it->second; // the handler may replace itself
    m_inExit = true;
    try {
        handler();
    } catch (...) {
        m_inExit = false;
        throw;
    }
    m_inExit = false;
}

bool Form::runExitGuarded(QWidget *control)
{
    QPointer<QWidget> edit(control);
    std::exception_ptr error;
    try {
        runExit(control);
        return true;
    } catch (...) {
        error = std::current_exception();
    }
    // The focus goes back to the edit before anything is shown about the refusal.
    if (edit && QApplication::focusWidget() != edit) {
        m_exitDone = QApplication::focusWidget();
        edit->setFocus(Qt::OtherFocusReason);
        m_exitDone = nullptr;
    }
    handleException(error);
    return false;
}

bool Form::selectNext(bool forward)
{
    QWidget *start = activeControl();
    if (start && !runExitGuarded(start))
        return false;
    QWidget *from = start ? start : this;
    QWidget *w = from;
    for (;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from)
            return true;
        if (w != this && isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(this)
            && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) {
            m_exitDone = start;
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            m_exitDone = nullptr;
            return true;
        }
    }
}

bool Form::focusNextPrevChild(bool next)
{
    QWidget *current = activeControl();
    if (current && m_exitHandlers.count(current) && !runExitGuarded(current))
        return true;
    m_exitDone = current;
    const bool moved = QWidget::focusNextPrevChild(next);
    m_exitDone = nullptr;
    return moved;
}

bool Form::ownsWidget(QObject *object) const
{
    if (!object || !object->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(object);
    return w == this || (w->window() == this);
}

bool Form::checkExitBeforeClick(QWidget *target)
{
    QWidget *current = QApplication::focusWidget();
    if (!current || !ownsWidget(current) || !m_exitHandlers.count(current))
        return true;
    // The widget that the click will focus: the first one up the chain that takes click focus.
    QWidget *taker = target;
    while (taker && !(taker->isEnabled() && (taker->focusPolicy() & Qt::ClickFocus))) {
        if (taker == this)
            return true;
        taker = taker->parentWidget();
    }
    if (!taker || taker == current || current->isAncestorOf(taker))
        return true;
    if (!runExitGuarded(current))
        return false;
    m_exitDone = current;
    return true;
}

bool Form::previewKey(QWidget *target, QKeyEvent *event)
{
    bool consumed = false;
    if (onKeyDown) {
        int key = event->key();
        const bool ok = guard([&] { onKeyDown(key, event->modifiers()); });
        if (!ok || key == 0)
            return true;
    }
    if (onKeyPress && !event->text().isEmpty()) {
        const QChar original = event->text().at(0);
        QChar key = original;
        const bool ok = guard([&] { onKeyPress(key); });
        if (!ok || key.isNull())
            return true;
        if (key != original) {
            // The handler changed the character: the control gets the new one instead.
            QKeyEvent replaced(QEvent::KeyPress, event->key(), event->modifiers(), QString(key));
            m_inKeyPreview = true;
            QApplication::sendEvent(target, &replaced);
            m_inKeyPreview = false;
            consumed = true;
        }
    }
    return consumed;
}

bool Form::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (!m_keyPreview || m_inKeyPreview || !ownsWidget(watched))
            break;
        // Only the first delivery: a key the control ignores travels on to its parents.
        QWidget *focus = QApplication::focusWidget();
        if (watched != focus && !(focus == nullptr && watched == this))
            break;
        return previewKey(static_cast<QWidget *>(watched), static_cast<QKeyEvent *>(event));
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (ownsWidget(watched) && !checkExitBeforeClick(static_cast<QWidget *>(watched)))
            return true;
        break;
    case QEvent::MouseButtonRelease:
        // A click that moved no focus leaves no exit check pending.
        if (ownsWidget(watched) && m_exitDone && QApplication::focusWidget() == m_exitDone)
            m_exitDone = nullptr;
        break;
    case QEvent::FocusOut: {
        // Qt sends focus events to objects that are no widgets (the style, the window's handle).
        if (!ownsWidget(watched))
            break;
        auto *edit = static_cast<QWidget *>(watched);
        if (!m_exitHandlers.count(edit))
            break;
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            break;
        if (m_exitDone == edit) {
            m_exitDone = nullptr;
            break;
        }
        if (!m_inExit)
            runExitGuarded(edit);
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace erp::ui
