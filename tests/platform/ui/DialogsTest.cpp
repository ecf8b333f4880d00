/*
 * Checks the dialog functions without opening a window: a ScriptedDialogs takes the place of the
 * dialog service, answers each call and records it, so a test can read back text, buttons and
 * icon. The fixture installs it through ScopedDialogs, which is how free functions such as
 * messageDlg and showMessage reach it without an argument. The last test checks the same
 * install-and-restore pattern for the clocks.
 */
#include "ui/Dialogs.h"
#include "ui/Clock.h"

#include <gtest/gtest.h>

using namespace erp::ui;

namespace {

class DialogsTest : public ::testing::Test
{
protected:
    ScriptedDialogs scripted;
    // Declared after scripted, so it is destroyed first: the previous service is back in place
    // before the object it pointed to goes away.
    ScopedDialogs scope{&scripted};
};

TEST_F(DialogsTest, QueuedAnswersThenHandlerThenFirstButton)
{
    scripted.pushAnswer(Result::No);
    EXPECT_EQ(messageDlg(QStringLiteral("Fechar o pedido?"),
                         Icon::Confirmation,
                         {Result::Yes, Result::No}),
              Result::No);
    // Without a queued answer or a handler: the first button, as Enter would press it.
    EXPECT_EQ(messageDlg(QStringLiteral("Fechar o pedido?"),
                         Icon::Confirmation,
                         {Result::Yes, Result::No}),
              Result::Yes);
    scripted.setMessageHandler([](const Message &m) {
        return m.text.contains(QStringLiteral("excluir")) ? Result::Yes : Result::Cancel;
    });
    EXPECT_EQ(messageDlg(QStringLiteral("Deseja excluir registro?"),
                         Icon::Confirmation,
                         {Result::Yes, Result::No}),
              Result::Yes);
    EXPECT_EQ(scripted.pendingAnswers(), 0);

    // Calls are recorded whether the queue, the default or the handler answered them. The
    // assertion stops the test here, because first() on an empty list is not allowed.
    ASSERT_EQ(scripted.messages().size(), 3);
    const Message &first = scripted.messages().first();
    EXPECT_EQ(first.text, "Fechar o pedido?");
    // The call gave no caption, so this one is supplied by messageDlg itself.
    EXPECT_EQ(first.caption, "Confirm");
    EXPECT_EQ(first.icon, Icon::Confirmation);
    EXPECT_EQ(first.buttons, (Buttons{Result::Yes, Result::No}));
    EXPECT_EQ(first.answer, Result::No);
}

TEST_F(DialogsTest, WindowsStyleMessageBox)
{
    struct Case
    {
        unsigned flags;
        Buttons buttons;
        Icon icon;
    };
    // One flags value carries both the button set and the icon. The last row adds MB_DEFBUTTON2,
    // which must change neither of them.
    const Case cases[] = {
        {MB_OK, {Result::Ok}, Icon::None},
        {MB_OK | MB_ICONWARNING, {Result::Ok}, Icon::Warning},
        {MB_OK | MB_ICONSTOP, {Result::Ok}, Icon::Error},
        {MB_YESNO | MB_ICONQUESTION, {Result::Yes, Result::No}, Icon::Confirmation},
        {MB_OKCANCEL | MB_ICONINFORMATION, {Result::Ok, Result::Cancel}, Icon::Information},
        {MB_YESNOCANCEL, {Result::Yes, Result::No, Result::Cancel}, Icon::None},
        {MB_ABORTRETRYIGNORE, {Result::Abort, Result::Retry, Result::Ignore}, Icon::None},
        {MB_RETRYCANCEL | MB_DEFBUTTON2, {Result::Retry, Result::Cancel}, Icon::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        // The last button is queued because an unqueued call answers with the first: for MB_YESNO
        // that would be Yes, so getting No shows the queue was used.
        scripted.pushAnswer(c.buttons.last());
        EXPECT_EQ(messageBox(QStringLiteral("Texto"), QStringLiteral("Atenção"), c.flags),
                  static_cast<int>(c.buttons.last()));
        EXPECT_EQ(scripted.lastMessage().caption, "Atenção");
        EXPECT_EQ(scripted.lastMessage().buttons, c.buttons);
        EXPECT_EQ(scripted.lastMessage().icon, c.icon);
    }
    EXPECT_EQ(IDYES, 6); // callers compare the answer with the platform's numbers
}

TEST_F(DialogsTest, ShowMessageUsesTheApplicationTitle)
{
    EXPECT_EQ(showMessage(QStringLiteral("Relatório exportado com sucesso")), Result::Ok);
    EXPECT_EQ(scripted.lastMessage().caption, applicationTitle());
    EXPECT_FALSE(applicationTitle().isEmpty());
    EXPECT_EQ(scripted.lastMessage().icon, Icon::None);
}

TEST_F(DialogsTest, FileChoosersApplyTheDefaultExtension)
{
    FileDialogOptions options;
    options.title = QStringLiteral("Exportar dados do grid");
    options.filter = QStringLiteral("Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS");
    // The extension is plain text to append, even this one: "/tmp/lista" has none and becomes
    // "/tmp/lista.Null", while "/tmp/dados.xlsx" keeps its own.
    options.defaultExtension = QStringLiteral("Null");
    scripted.pushFileName(QStringLiteral("/tmp/lista"));
    scripted.pushFileName(QStringLiteral("/tmp/dados.xlsx"));
    EXPECT_EQ(dialogs().saveFileName(options), "/tmp/lista.Null");
    EXPECT_EQ(dialogs().saveFileName(options), "/tmp/dados.xlsx");
    EXPECT_EQ(dialogs().openFileName(options), ""); // nothing queued: cancelled
    // The cancelled open request is recorded along with the two saves.
    ASSERT_EQ(scripted.fileRequests().size(), 3);
    EXPECT_EQ(scripted.fileRequests().first().title, "Exportar dados do grid");
}

TEST_F(DialogsTest, ScopedServiceIsRestored)
{
    ScriptedDialogs inner;
    {
        ScopedDialogs innerScope(&inner);
        showMessage(QStringLiteral("inner"));
    }
    showMessage(QStringLiteral("outer"));
    EXPECT_EQ(inner.messages().size(), 1);
    EXPECT_EQ(scripted.messages().size(), 1);
}

TEST(Clocks, OverridesAndRestores)
{
    // The two times differ by three hours, so swapping the local and server clocks would show.
    const QDateTime local(QDate(2024, 5, 1), QTime(10, 0));
    const QDateTime server(QDate(2024, 5, 1), QTime(13, 0));
    EXPECT_FALSE(serverNowOverride().has_value());
    {
        ScopedClocks clocks(fixedClock(local), fixedClock(server));
        EXPECT_EQ(localNow(), local);
        EXPECT_EQ(serverNowOverride(), server);
    }
    EXPECT_FALSE(serverNowOverride().has_value());
    // Back on the real clock, the two readings are taken at slightly different moments, hence the
    // few seconds of tolerance.
    EXPECT_LE(qAbs(localNow().secsTo(QDateTime::currentDateTime())), 5);
}

} // namespace
