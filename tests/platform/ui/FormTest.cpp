#include "ui/Form.h"
#include "core/Error.h"
#include "ui/Dialogs.h"
#include "ui/Handlers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace erp::ui;

namespace {

// A window with two edits; the first refuses "bad" on leaving, as the module's exit checks do.
class EditWindow : public Form
{
public:
    explicit EditWindow(QObject *owner = nullptr)
        : Form(owner)
    {
        setName(QStringLiteral("F_Teste"));
        setCaption(QStringLiteral("Teste"));
        auto *layout = new QVBoxLayout(this);
        Edit1 = new QLineEdit(this);
        Edit1->setObjectName(QStringLiteral("Edit1"));
        Edit2 = new QLineEdit(this);
        Edit2->setObjectName(QStringLiteral("Edit2"));
        B_OK = new QPushButton(QStringLiteral("&OK"), this);
        layout->addWidget(Edit1);
        layout->addWidget(Edit2);
        layout->addWidget(B_OK);
        setExitHandler(Edit1, [this] { Edit1Exit(); });
    }

    void Edit1Exit()
    {
        ++exits;
        if (Edit1->text() == QLatin1String("bad")) {
            messageBox(QStringLiteral("Valor inválido!"),
                       QStringLiteral("Atenção"),
                       MB_OK | MB_ICONWARNING);
            Edit1->setFocus();
            erp::abort();
        }
        if (Edit1->text() == QLatin1String("fail"))
            throw erp::Error(QStringLiteral("database down"));
    }

    QLineEdit *Edit1;
    QLineEdit *Edit2;
    QPushButton *B_OK;
    int exits = 0;
};

class FormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setExceptionHandler([this](std::exception_ptr e) { routed << exceptionText(e); });
    }
    void TearDown() override { setExceptionHandler({}); }

    // Makes the window the active one, as a user's click would.
    static void activate(QWidget &w)
    {
        w.show();
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        QCoreApplication::processEvents();
    }

    static void flushDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ScriptedDialogs scripted;
    ScopedDialogs scope{&scripted};
    QStringList routed;
};

TEST_F(FormTest, ModalRunEndsWithTheResultTheScriptSets)
{
    EditWindow w;
    QStringList events;
    w.onShow = [&] { events << "show"; };
    w.onClose = [&](CloseAction &) { events << "close"; };
    scripted.onModal(QStringLiteral("F_Teste"), [&](QWidget *window) {
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(w.isModal());
        w.setModalResult(Result::Ok); // as a button with a modal result does
        EXPECT_FALSE(window->isVisible());
        return Result::None;
    });
    EXPECT_EQ(w.showModal(), Result::Ok);
    EXPECT_EQ(w.modalResult(), Result::Ok);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.isModal());
    EXPECT_EQ(events, (QStringList{"show", "close"}));
    EXPECT_EQ(scripted.modalRuns(), QStringList{"F_Teste"});

    // The handler's answer closes the window the same way; with no handler it ends with Cancel.
    scripted.onModal(QStringLiteral("F_Teste"), [](QWidget *) { return Result::Yes; });
    EXPECT_EQ(w.showModal(), Result::Yes);
    scripted.onModal(QStringLiteral("F_Teste"), {});
    EXPECT_EQ(w.showModal(), Result::Cancel);
}

TEST_F(FormTest, CloseQueryVetoKeepsTheModalWindowOpen)
{
    EditWindow w;
    bool allow = false;
    w.onCloseQuery = [&](bool &canClose) { canClose = allow; };
    scripted.pushModal([&](QWidget *) {
        w.close(); // while modal: modal result Cancel, vetoed
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.modalResult(), Result::None);
        allow = true;
        w.close();
        EXPECT_FALSE(w.isVisible());
        return Result::None;
    });
    EXPECT_EQ(w.showModal(), Result::Cancel);
    EXPECT_EQ(scripted.pendingModals(), 0);
}

TEST_F(FormTest, ShowHandlerFailureReachesTheCaller)
{
    EditWindow w;
    w.onShow = [] { throw erp::Error(QStringLiteral("rights query failed")); };
    scripted.pushModal([](QWidget *) -> Result {
        ADD_FAILURE() << "must not run";
        return Result::Ok;
    });
    EXPECT_THROW(w.showModal(), erp::Error);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.isModal());
    EXPECT_THROW(w.showForm(), erp::Error);
    EXPECT_TRUE(routed.isEmpty());
}

TEST_F(FormTest, CloseActionsHideOrFree)
{
    auto *w = new EditWindow;
    QPointer<EditWindow> alive(w);
    w->showForm();
    w->close();
    EXPECT_FALSE(w->isVisible());
    flushDeletes();
    ASSERT_TRUE(alive); // hidden, not freed

    w->showForm();
    w->onClose = [](CloseAction &action) { action = CloseAction::None; };
    w->close();
    EXPECT_TRUE(w->isVisible());

    w->onClose = [](CloseAction &action) { action = CloseAction::Free; };
    w->QWidget::close(); // as the window manager's close button does
    flushDeletes();
    EXPECT_FALSE(alive);
}

TEST_F(FormTest, OwnerFreesTheWindow)
{
    QPointer<EditWindow> byObject;
    QPointer<EditWindow> byWidget;
    {
        QObject application;
        QWidget mainWindow;
        byObject = new EditWindow(&application);
        byWidget = new EditWindow(&mainWindow);
        EXPECT_TRUE(byWidget->isWindow()); // an owned window is still a window of its own
        EXPECT_EQ(byObject->owner(), &application);
    }
    EXPECT_FALSE(byObject);
    EXPECT_FALSE(byWidget);
}

TEST_F(FormTest, FailingCreateHandlerLeavesNoWindow)
{
    struct Failing : EditWindow
    {
        explicit Failing(QObject *owner)
            : EditWindow(owner)
        {
            onCreate = [] { throw erp::Error(QStringLiteral("create failed")); };
        }
    };
    QWidget owner;
    EXPECT_THROW(create<Failing>(&owner), erp::Error);
    EXPECT_TRUE(owner.findChildren<Failing *>().isEmpty());
    EditWindow *ok = create<EditWindow>(&owner);
    EXPECT_EQ(ok->parent(), &owner);
}

TEST_F(FormTest, ClearActiveControlOnAWindowNeverShown)
{
    EditWindow w;
    w.setActiveControl(w.Edit1);
    EXPECT_EQ(w.activeControl(), w.Edit1);
    EXPECT_EQ(w.exits, 0); // giving the focus runs nothing

    w.Edit1->setText(QStringLiteral("bad"));
    EXPECT_THROW(w.clearActiveControl(), erp::Abort);
    EXPECT_EQ(w.activeControl(), w.Edit1);
    EXPECT_EQ(scripted.lastMessage().text, "Valor inválido!");

    w.Edit1->setText(QStringLiteral("fail"));
    EXPECT_THROW(w.clearActiveControl(), erp::Error); // other failures reach the caller as they are

    w.Edit1->setText(QStringLiteral("good"));
    w.clearActiveControl();
    EXPECT_EQ(w.activeControl(), nullptr);
    EXPECT_EQ(w.exits, 3);
    w.clearActiveControl(); // nothing active: nothing runs
    EXPECT_EQ(w.exits, 3);
}

TEST_F(FormTest, ExitVetoKeepsTheFocusOnEveryRoad)
{
    EditWindow w;
    activate(w);
    w.setActiveControl(w.Edit1);
    ASSERT_EQ(QApplication::focusWidget(), w.Edit1);
    w.Edit1->setText(QStringLiteral("bad"));

    // Enter-as-Tab
    EXPECT_FALSE(w.selectNext());
    EXPECT_EQ(QApplication::focusWidget(), w.Edit1);

    // Tab
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(w.Edit1, &tab);
    EXPECT_EQ(QApplication::focusWidget(), w.Edit1);

    // A click on another edit: the press is eaten
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress,
                      at,
                      w.Edit2->mapToGlobal(at),
                      Qt::LeftButton,
                      Qt::LeftButton,
                      Qt::NoModifier);
    EXPECT_TRUE(QApplication::sendEvent(w.Edit2, &press));
    EXPECT_EQ(QApplication::focusWidget(), w.Edit1);

    // Code moving the focus: the check runs afterwards and takes it back
    w.Edit2->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), w.Edit1);

    EXPECT_EQ(w.exits, 4);
    EXPECT_EQ(scripted.messages().size(), 4);
    EXPECT_TRUE(routed.isEmpty()); // refusals are silent aborts

    w.Edit1->setText(QStringLiteral("fail"));
    EXPECT_FALSE(w.selectNext());
    EXPECT_EQ(routed, QStringList{"database down"});

    w.Edit1->setText(QStringLiteral("good"));
    EXPECT_TRUE(w.selectNext());
    EXPECT_EQ(QApplication::focusWidget(), w.Edit2);
    EXPECT_EQ(w.exits, 6); // once per move, not again on the focus-out that follows
}

// Focus moved in code leaves the control as the user does: its exit check runs once, and a veto
// reaches the caller (so its action stops) with the focus where it was.
TEST_F(FormTest, FocusMovedInCodeRunsTheExitCheckOfTheControlLeft)
{
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "never shown");
        EditWindow w;
        if (shown)
            activate(w);
        w.setActiveControl(w.Edit1);
        w.Edit1->setText(QStringLiteral("bad"));
        EXPECT_THROW(w.setActiveControl(w.Edit2), erp::Abort);
        EXPECT_EQ(w.activeControl(), w.Edit1);
        EXPECT_EQ(w.exits, 1);
        w.setActiveControl(w.Edit1); // staying on the control is no exit
        EXPECT_EQ(w.exits, 1);

        w.Edit1->setText(QStringLiteral("good"));
        w.setActiveControl(w.Edit2);
        EXPECT_EQ(w.activeControl(), w.Edit2);
        EXPECT_EQ(w.exits, 2);       // not again on the focus-out that follows
        w.setActiveControl(w.Edit1); // Edit2 has no check
        EXPECT_EQ(w.exits, 2);
    }
    EXPECT_TRUE(routed.isEmpty());
}

TEST_F(FormTest, ClosingTheWindowRunsNoExitCheck)
{
    EditWindow w;
    activate(w);
    w.setActiveControl(w.Edit1);
    w.Edit1->setText(QStringLiteral("bad"));
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.exits, 0);
    EXPECT_TRUE(scripted.messages().isEmpty());
}

TEST_F(FormTest, KeyPreviewSeesKeysFirst)
{
    EditWindow w;
    activate(w);
    w.setActiveControl(w.Edit1);
    QStringList seen;
    w.onKeyPress = [&](QChar &key) {
        seen << QString(key);
        if (key == QLatin1Char('\r')) {
            key = QChar();
            w.selectNext();
        } else if (key == QLatin1Char('a')) {
            key = QLatin1Char('A');
        }
    };
    auto type = [](QWidget *target, int key, const QString &text) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &e);
    };

    type(w.Edit1, Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(w.Edit1->text(), "a");
    EXPECT_TRUE(seen.isEmpty()); // key preview off: the window sees nothing
    w.Edit1->clear();

    w.setKeyPreview(true);
    type(w.Edit1, Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(w.Edit1->text(), "A"); // the handler changed the character
    type(w.Edit1, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(QApplication::focusWidget(), w.Edit2);
    EXPECT_EQ(seen, (QStringList{"a", "\r"}));

    w.onKeyPress = [](QChar &) { throw std::runtime_error("key handler failed"); };
    type(w.Edit2, Qt::Key_B, QStringLiteral("b"));
    EXPECT_EQ(w.Edit2->text(), ""); // a failing handler loses the key
    EXPECT_EQ(routed, QStringList{"key handler failed"});
}

} // namespace
