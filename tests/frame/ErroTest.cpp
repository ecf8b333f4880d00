/*
 * Checks what a failure turns into once it reaches `F_Erro->Translate`: either a message in the
 * error window or the list of accounting inconsistencies. Tests hand over an exception, built
 * directly or caught from a failing statement, and scripted dialogs answer the modal run while a
 * handler copies out what the window holds. Inconsistencies are seeded through SQL into a session
 * setting; reading that setting afterwards tells whether they were reset or kept. Each test works
 * in the fixture's transaction, except where it drops the connection on purpose.
 */
#include "FrameTest.h"

#include "forms/U_Erro.h"
#include "forms/U_ProcessarContabilizacaoInconsistencia.h"
#include "support/LayoutCheck.h"

#include "core/Error.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "report/Document.h"
#include "ui/Clock.h"
#include "ui/Grid.h"
#include "ui/Handlers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>

using erp::Value;

namespace {

/// The error window over the test's database, with the modal runs of both windows recorded.
class ErroDb : public erp::test::FrameDbTest
{
protected:
    void SetUp() override
    {
        // The base goes first, so that the connection and the scripted dialogs are in place before
        // the window is created and its handler is registered.
        FrameDbTest::SetUp();
        F_Erro = erp::ui::create<TF_Erro>(nullptr);
        // Runs while the modal call is being answered and copies the memo's text, so a test can
        // compare it after `Translate` has returned.
        m_dialogs.onModal(QStringLiteral("F_Erro"), [this](QWidget *) {
            mostrado = F_Erro->Memo1->toPlainText();
            return erp::ui::Result::Ok;
        });
    }
    void TearDown() override
    {
        // The window goes before the base deletes the data module, and the global pointer is
        // cleared so that nothing later finds a deleted window in it.
        delete F_Erro;
        F_Erro = nullptr;
        FrameDbTest::TearDown();
    }

    void traduz(const QString &mensagem)
    {
        // `make_exception_ptr` wraps the error without a throw, so `Translate` gets the same kind
        // of argument as it would from a catch block.
        F_Erro->Translate(nullptr, std::make_exception_ptr(erp::Error(mensagem)));
    }
    /// An accounting routine's failure: an application error raised on purpose.
    void traduzContabil(const QString &mensagem)
    {
        // P0001 is the state PostgreSQL gives to a plain `raise exception`, which is how this
        // error passes for one raised on purpose by a routine.
        F_Erro->Translate(nullptr,
                          std::make_exception_ptr(
                              erp::db::DbError(mensagem, QStringLiteral("P0001"), QString())));
    }
    /// The failure of a statement on the test's database, handed to the error window.
    void traduzFalhaDe(const QString &comando, const std::vector<Value> &params = {})
    {
        // `current_exception` keeps the real type of whatever was thrown, so the window sees the
        // database error with its state. The return inside the catch leaves the failure line below
        // for a statement that succeeded.
        try {
            sql(comando, params);
        } catch (...) {
            F_Erro->Translate(nullptr, std::current_exception());
            return;
        }
        ADD_FAILURE() << "the statement did not fail: " << qPrintable(comando);
    }
    void registraInconsistencia(const QString &chave, const QString &descricao)
    {
        // Company, date, kind and document are the same for each call; only the key and the
        // description tell two inconsistencies apart.
        sql(QStringLiteral("select nuvra_fis.pkg_inconsistencia_contabil__registra_inconsistencia("
                           "1, '2024-05-02 00:00:00', $1, 'NFE', '4711', $2)"),
            {Value(chave), Value(descricao)});
    }
    QString estadoContabil()
    {
        // The second argument makes PostgreSQL answer null for a setting that was never defined,
        // instead of raising an error. A null reads as an empty text here, so "never set" and
        // "reset to empty" compare equal.
        return sql(QStringLiteral(
                       "select current_setting('nuvra.inconsistencias_contabeis', true)"))
            .toString();
    }
    Value linhasInconsistencia()
    {
        return sql(QStringLiteral("select count(*) from nuvra_fis.inconsistencia_contabilizacao"));
    }

    // Written only by the `F_Erro` handler. Tests that loop clear it before each round, or the
    // text of an earlier round could satisfy the check.
    QString mostrado;
};

} // namespace

TEST_F(ErroDb, ShowsTheDatabaseMessageAndKeepsTheRawText)
{
    const QString bruto = QStringLiteral(
        "ERROR:  duplicate key value violates unique constraint \"pk_x\"\nDETAIL:  Key (a)=(1)");
    traduz(bruto);
    EXPECT_EQ(m_dialogs.modalRuns(), QStringList{QStringLiteral("F_Erro")});
    // The window shows a short sentence for the user, while the server's text, with its constraint
    // and detail lines, stays whole in `sMensagemTecnica`.
    EXPECT_EQ(mostrado, QStringLiteral("Registro já cadastrado."));
    EXPECT_EQ(F_Erro->sMensagemTecnica, bruto);
    EXPECT_EQ(F_Erro->caption(), QStringLiteral("Mensagem"));

    // The copy carries both texts under their own headings, the shown message first and the raw
    // one last, with no line break after it.
    F_Erro->Copiarinformaestcnicas1Click();
    const QString esperado = QStringLiteral("****** Mensagem Exibida ******\n"
                                            "Registro já cadastrado.\n"
                                            "\n"
                                            "****** Mensagem Técnica ******\n")
                             + bruto;
    EXPECT_EQ(QGuiApplication::clipboard()->text(), esperado);
}

TEST_F(ErroDb, OnlyTheExactPostingMarkTakesTheAccountingRoad)
{
    // With an inconsistency waiting, the accounting list would have something to show, so its
    // absence below comes from the choice of road and not from an empty list.
    registraInconsistencia(QStringLiteral("K1"), QStringLiteral("Conta inexistente"));
    traduz(QStringLiteral("ORA-20001: ctb_online falhou"));
    EXPECT_EQ(m_dialogs.modalRuns(), QStringList{QStringLiteral("F_Erro")});
    EXPECT_EQ(mostrado, QStringLiteral("ORA-20001: ctb_online falhou"));
    EXPECT_EQ(linhasInconsistencia(), Value(0));
}

// The mark leads to the accounting road only in an error a database routine raised on purpose;
// text a user typed, repeated by a conversion error or any other message, is just a message.
TEST_F(ErroDb, OnlyARoutinesOwnErrorTakesTheAccountingRoad)
{
    struct Case
    {
        const char *name;
        const char *sql;
        // Null means the statement takes no parameter.
        const char *param;
        bool contabil;
    };
    // In the first two cases the server's conversion error repeats the typed value, and in the
    // third it names the unknown function, so the mark is in the message each time. Only the last
    // comes from a `raise exception`.
    const Case cases[] = {
        {"typed into a number", "select $1::numeric", "CTB_ONLINE", false},
        {"typed into a list of codes",
         "select string_to_array($1, ',')::numeric[]",
         "1,CTB_ONLINE",
         false},
        {"a plain error", "select \"CTB_ONLINE\"()", nullptr, false},
        {"raised by a routine",
         "do $$ begin raise exception 'Erro na contabilização (CTB_ONLINE)'; end $$",
         nullptr,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded again in each round, because the end of the loop body empties the session's list.
        registraInconsistencia(QStringLiteral("K1"), QStringLiteral("Conta inexistente"));
        // Registered in each round, also for the cases that must not open this window; there the
        // recorded modal runs show that it stayed closed.
        m_dialogs.onModal(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"),
                          [](QWidget *) { return erp::ui::Result::Ok; });
        m_dialogs.clearRecords();
        mostrado.clear();
        std::vector<Value> params;
        if (c.param)
            params.push_back(Value(QString::fromUtf8(c.param)));
        traduzFalhaDe(QString::fromUtf8(c.sql), params);
        if (c.contabil) {
            EXPECT_EQ(m_dialogs.modalRuns(),
                      QStringList{QStringLiteral("F_ProcessarContabilizacaoInconsistencia")});
            EXPECT_EQ(estadoContabil(), QString());
        } else {
            EXPECT_EQ(m_dialogs.modalRuns(), QStringList{QStringLiteral("F_Erro")});
            EXPECT_TRUE(mostrado.contains(QStringLiteral("CTB_ONLINE"))) << qPrintable(mostrado);
            // The ordinary road must leave the list alone: K1 still has to be in the session
            // setting after the message was shown.
            EXPECT_TRUE(estadoContabil().contains(QStringLiteral("K1")))
                << "the session's inconsistencies were cleared";
        }
        // Without this the K1 kept by one case would still be there in the next, which seeds its
        // own.
        sql(QStringLiteral("select nuvra_fis.pkg_inconsistencia_contabil__zera_inconsistencia()"));
    }
}

// The server ends the session in the middle of a search: the user reads the module's own text
// (the database cannot be asked for one), and the window stays usable.
TEST_F(ErroDb, ALostConnectionShowsTheModulesOwnText)
{
    // Sends what a bound slot throws to the error window. The former handler is kept because this
    // setting outlives the test.
    const erp::ui::ExceptionHandler anterior = erp::ui::setExceptionHandler(
        [](std::exception_ptr e) { F_Erro->Translate(nullptr, e); });
    QWidget janela;
    auto *localiza = new QPushButton(QStringLiteral("Localizar"), &janela);
    int buscas = 0;
    erp::ui::bind(localiza, &QPushButton::clicked, &janela, [&] {
        ++buscas;
        erp::db::Query Q(&DataBase());
        // The second half of the union ends the session that is running it, so the connection
        // drops during the query. The cast turns the function's boolean into a number, as a union
        // needs columns of matching types.
        Q.setSql({QStringLiteral("select codigo_empresa from nuvra_fis.empresa"),
                  QStringLiteral(" union all select pg_terminate_backend(pg_backend_pid())::int")});
        Q.open();
    });
    janela.show();
    // The second round shows that the window still works after a loss: the click reaches the slot
    // again, so `buscas` is 2, and the same message appears.
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        m_dialogs.clearRecords();
        mostrado.clear();
        localiza->click();
        EXPECT_EQ(buscas, vez);
        EXPECT_EQ(m_dialogs.modalRuns(), QStringList{QStringLiteral("F_Erro")});
        EXPECT_EQ(mostrado, QStringLiteral("Conexão com o banco de dados perdida."));
        // The raw text is still kept for the technical copy, even though the user reads the
        // module's own sentence.
        EXPECT_FALSE(F_Erro->sMensagemTecnica.isEmpty());
        EXPECT_TRUE(janela.isVisible());
        EXPECT_TRUE(localiza->isEnabled());
    }
    // Put back before the test ends, as the handler above uses `F_Erro`, which `TearDown` deletes.
    erp::ui::setExceptionHandler(anterior);
    DataBase().releaseHandle(); // the transaction went with the session
}

TEST_F(ErroDb, WhenTheDatabaseCannotAnswerTheRawTextIsShown)
{
    // The transaction is ended before the handle is let go, since the fixture still owns that
    // connection. The new parameters then name a server that cannot be reached, so no translated
    // message can be fetched.
    erp::db::Database &db = DataBase();
    db.rollback();
    db.releaseHandle();
    db.setParams({QStringLiteral("SERVER NAME=banco_que_nao_existe"),
                  QStringLiteral("HOST=/caminho/que/nao/existe")});
    traduz(QStringLiteral("falha qualquer"));
    EXPECT_EQ(m_dialogs.modalRuns(), QStringList{QStringLiteral("F_Erro")});
    EXPECT_EQ(mostrado, QStringLiteral("falha qualquer"));
}

TEST_F(ErroDb, PostingErrorListsTheInconsistenciesAndResetsThem)
{
    // Longer than the 250 characters the list's field gives back. The letter w is in no other
    // printed text, which lets the print-out be checked by counting it.
    const QString longa = QString(300, QLatin1Char('w'));
    registraInconsistencia(QStringLiteral("K1"), QStringLiteral("Conta inexistente"));
    registraInconsistencia(QStringLiteral("K2"), longa);

    // Holds copies, because the window no longer exists when the expectations run; its global
    // pointer is null by then.
    struct Visto
    {
        QString caption, empresa, periodo, rodape;
        int linhas = 0;
        int descricao = 0;
        QStringList titulos;
        QStringList impresso;
    } visto;
    m_dialogs.onModal(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"),
                      [&visto](QWidget *w) {
                          auto *f = qobject_cast<TF_ProcessarContabilizacaoInconsistencia *>(w);
                          visto.caption = f->caption();
                          visto.empresa = f->sEmpresaContabil;
                          visto.periodo = f->sPeriodoContabil;
                          visto.linhas = f->Q_Inconsistencia->recordCount();
                          visto.rodape = f->cxGrid1->footerText(0);
                          for (erp::ui::GridColumn *c : f->cxGrid1->columns())
                              visto.titulos << c->caption();
                          visto.impresso = f->Documento().texts(0);
                          // Moves to the last row, where the 300-letter description of K2 is
                          // expected. The counts and printed texts above were taken before the
                          // cursor moved.
                          f->Q_Inconsistencia->last();
                          visto.descricao = f->Q_Inconsistencia
                                                ->fieldByName(QStringLiteral("DESCRICAO"))
                                                .asString()
                                                .size();
                          return erp::ui::Result::Ok;
                      });
    const QDateTime hoje(QDate(2024, 5, 2), QTime(10, 0));
    // Holds the clock on 2 May 2024, the day of the seeded rows, for as long as `relogios` lives.
    erp::ui::ScopedClocks relogios({}, erp::ui::fixedClock(hoje));
    traduzContabil(QStringLiteral("Erro na contabilização (CTB_ONLINE)"));

    EXPECT_EQ(m_dialogs.modalRuns(),
              QStringList{QStringLiteral("F_ProcessarContabilizacaoInconsistencia")});
    EXPECT_EQ(visto.caption, QStringLiteral("Inconsistências Contábeis"));
    EXPECT_EQ(visto.linhas, 2);
    EXPECT_EQ(visto.rodape, QStringLiteral("Total:2"));
    EXPECT_EQ(visto.titulos,
              (QStringList{QStringLiteral("Empresa"),
                           QStringLiteral("Data"),
                           QStringLiteral("Chave"),
                           QStringLiteral("Espécie"),
                           QStringLiteral("Documento"),
                           QStringLiteral("Descrição")}));
    // The list's field cuts the 300 letters to 250, whereas the print-out further down must carry
    // all 300.
    EXPECT_EQ(visto.descricao, 250);
    EXPECT_EQ(visto.periodo, QStringLiteral("02/05/2024 a 02/05/2024"));
    // The print-out: header with company and period, one line per inconsistency with the whole
    // description, and the footer.
    for (const QString &texto : {QStringLiteral("Relação Inconsistências Contabilização"),
                                 QStringLiteral("Empresa:"),
                                 visto.empresa,
                                 QStringLiteral("Período:"),
                                 visto.periodo,
                                 QStringLiteral("Espécie"),
                                 QStringLiteral("K1"),
                                 QStringLiteral("K2"),
                                 QStringLiteral("02/05/2024"),
                                 QStringLiteral("Conta inexistente"),
                                 QStringLiteral("Nuvra - Sistemas Corporativos - RB"),
                                 QStringLiteral("Emissão:"),
                                 QStringLiteral("Pag.:")})
        EXPECT_TRUE(visto.impresso.contains(texto)) << qPrintable(texto);
    // The pieces are joined first, so the count is right even if the print-out splits the long
    // description over several texts.
    EXPECT_EQ(visto.impresso.join(QString()).count(QLatin1Char('w')), 300);
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
    EXPECT_EQ(linhasInconsistencia(), Value(0));
    EXPECT_EQ(estadoContabil(), QString());
    // The accounting road passes the ordinary window by, so no technical message is left in it.
    EXPECT_TRUE(F_Erro->sMensagemTecnica.isEmpty());
}

TEST_F(ErroDb, PostingErrorWithoutInconsistenciesShowsNothingAndStillResets)
{
    // An empty JSON list: there is nothing to show, but the setting itself is not empty, so the
    // last check can tell that it was reset. The final `false` makes the value outlast the
    // transaction.
    sql(QStringLiteral("select set_config('nuvra.inconsistencias_contabeis', '[]', false)"));
    traduzContabil(QStringLiteral("CTB_ONLINE"));
    EXPECT_TRUE(m_dialogs.modalRuns().isEmpty());
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(estadoContabil(), QString());
}

TEST_F(ErroDb, AFailedRecordingOfThePostingLeavesWithItsErrorAndSkipsTheReset)
{
    sql(QStringLiteral(
        "select set_config('nuvra.inconsistencias_contabeis', 'nao e json', false)"));
    // The error leaves `Translate` itself instead of being shown, and so the caller has to deal
    // with it.
    EXPECT_THROW(traduzContabil(QStringLiteral("CTB_ONLINE")), erp::Error);
    EXPECT_TRUE(m_dialogs.modalRuns().isEmpty());
    // The unreadable value is still there, which proves that the reset was not reached.
    EXPECT_EQ(estadoContabil(), QStringLiteral("nao e json"));
}

// What a user sees of the inconsistency list and its print-out, over a long description as the
// database records them: whole captions and fields; only the description may be cut in its cell.
TEST_F(ErroDb, InconsistenciasLegiveis)
{
    registraInconsistencia(QStringLiteral("K1"), QStringLiteral("Conta inexistente"));
    registraInconsistencia(QStringLiteral("K2"),
                           QStringLiteral("Conta contábil do histórico padrão não encontrada "
                                          "no plano de contas da empresa para o período"));
    // Set inside the handler. If the window never opened, its checks would not run and the test
    // would pass without having looked at anything.
    bool viu = false;
    m_dialogs.onModal(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"), [&viu](QWidget *w) {
        viu = true;
        erp::test::checkWindow(w,
                               QStringLiteral("inconsistencias"),
                               {QStringLiteral("cxGrid1.DESCRICAO")});
        erp::test::checkPrint(qobject_cast<TF_ProcessarContabilizacaoInconsistencia *>(w)
                                  ->Documento(),
                              QStringLiteral("inconsistencias-impressao"));
        return erp::ui::Result::Ok;
    });
    const QDateTime hoje(QDate(2024, 5, 2), QTime(10, 0));
    erp::ui::ScopedClocks relogios({}, erp::ui::fixedClock(hoje));
    traduzContabil(QStringLiteral("Erro na contabilização (CTB_ONLINE)"));
    EXPECT_TRUE(viu);
}
