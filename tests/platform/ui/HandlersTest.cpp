/*
 * Proves that an exception thrown inside a signal handler or a guarded call ends in the installed
 * exception handler or in a message box instead of escaping into Qt. The fixture installs a
 * handler that collects each exception's text and replaces the dialogs with scripted ones, so a
 * test can tell whether a failure was routed or shown. Tests connect slots with bind or call guard
 * directly, trigger them, then compare the collected texts with the scripted messages. The handler
 * is shared by the whole process, so it is reset after each test.
 */
#include "ui/Handlers.h"
#include "core/Error.h"
#include "ui/Dialogs.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace erp::ui;

namespace {

class HandlersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The handler captures this fixture, so it must not stay installed once the fixture is
        // gone; TearDown takes it out.
        setExceptionHandler([this](std::exception_ptr e) { routed << exceptionText(e); });
    }
    void TearDown() override { setExceptionHandler({}); }

    // Declared before the scope that holds its address: members are destroyed in reverse order, so
    // the pointer stays valid until the scope has ended.
    ScriptedDialogs scripted;
    ScopedDialogs scope{&scripted};
    QStringList routed;
};

struct Receiver : QObject
{
    QString seen;
    int clicks = 0;
    void textChanged(const QString &text) { seen = text; }
    void click()
    {
        ++clicks;
        throw erp::Error(QStringLiteral("Falha no clique"));
    }
};

TEST_F(HandlersTest, RoutesEveryExceptionButTheSilentAbort)
{
    QPushButton button;
    int step = 0;
    // The post-increment runs before the throw, so the next click reaches the next case even
    // though this one failed.
    bind(&button, &QPushButton::clicked, &button, [&] {
        switch (step++) {
        case 0:
            erp::abort();
        case 1:
            throw erp::Error(QStringLiteral("Empresa (9) não cadastrada!"));
        case 2:
            throw std::runtime_error("plain failure");
        default:
            throw 42;
        }
    });
    for (int i = 0; i < 4; ++i)
        button.click(); // would terminate the test if anything escaped
    EXPECT_EQ(step, 4);
    // Four clicks leave three texts: the abort adds none, and the thrown int, which carries no
    // message, gets the generic one.
    EXPECT_EQ(routed,
              (QStringList{QStringLiteral("Empresa (9) não cadastrada!"),
                           QStringLiteral("plain failure"),
                           QStringLiteral("Unknown exception")}));
    EXPECT_TRUE(scripted.messages().isEmpty());
}

TEST_F(HandlersTest, MemberHandlersTakeTheSignalsLeadingArguments)
{
    QLineEdit edit;
    QPushButton button;
    Receiver receiver;
    bind(&edit, &QLineEdit::textChanged, &receiver, &Receiver::textChanged);
    bind(&button, &QPushButton::clicked, &receiver, &Receiver::click); // clicked(bool), click()
    edit.setText(QStringLiteral("abc"));
    button.click();
    EXPECT_EQ(receiver.seen, "abc");
    EXPECT_EQ(receiver.clicks, 1);
    EXPECT_EQ(routed, QStringList{QStringLiteral("Falha no clique")});
}

TEST_F(HandlersTest, ConnectionEndsWithTheContext)
{
    QPushButton button;
    int calls = 0;
    {
        QObject context;
        bind(&button, &QPushButton::clicked, &context, [&] { ++calls; });
        button.click();
    }
    button.click();
    EXPECT_EQ(calls, 1);
}

TEST_F(HandlersTest, DefaultHandlerShowsTheTextInAnErrorBox)
{
    setExceptionHandler({});
    EXPECT_FALSE(guard([] { throw erp::Error(QStringLiteral("Tipo de dado inválido!")); }));
    // The result tells whether the callable ran to its end. An abort gives false just like an
    // error, but leaves no box, hence the single message expected below.
    EXPECT_TRUE(guard([] {}));
    EXPECT_FALSE(guard([] { erp::abort(); }));
    ASSERT_EQ(scripted.messages().size(), 1);
    const Message &m = scripted.lastMessage();
    EXPECT_EQ(m.text, "Tipo de dado inválido!");
    EXPECT_EQ(m.icon, Icon::Error);
    EXPECT_EQ(m.caption, applicationTitle());
    EXPECT_EQ(m.buttons, Buttons{Result::Ok});
}

TEST_F(HandlersTest, AFailingHandlerFallsBackToTheDefaultMessage)
{
    // The box shows the text of the handler's own failure, not the text of the error it was given.
    setExceptionHandler(
        [](std::exception_ptr) { throw erp::Error(QStringLiteral("message query failed")); });
    guard([] { throw erp::Error(QStringLiteral("original")); });
    ASSERT_EQ(scripted.messages().size(), 1);
    EXPECT_EQ(scripted.lastMessage().text, "message query failed");

    // A handler that itself aborts stays silent.
    setExceptionHandler([](std::exception_ptr) { erp::abort(); });
    guard([] { throw erp::Error(QStringLiteral("again")); });
    EXPECT_EQ(scripted.messages().size(), 1);
}

} // namespace
