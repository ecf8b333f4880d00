/*
 * Drives the module through its entry points the way a host program does: load, hand over a
 * session with `dbSync`, open windows, unload. The fixture loads the module before each test but
 * hands nothing over, so a test picks the moment itself by leaving rows with `entrega` and calling
 * `sincroniza`. The host's connection belongs to the fixture and is used directly to compare what
 * the module did with what the database holds. Dialogs are scripted, so messages and modal runs
 * are recorded instead of blocking. Many checks read the module's global pointers, which are valid
 * only between load and unload.
 */
#include "frame/U_Datamodule_Library.h"
#include "module/ModuleEntry.h"

#include "DocumentServiceTypes.h"
#include "LoadServiceTypes.h"

#include "core/Error.h"
#include "core/Format.h"
#include "db/DbError.h"
#include "forms/C_EntryGrid5.h"
#include "forms/U_Erro.h"
#include "forms/U_PesquisaGlobal.h"
#include "forms/U_PesquisaGlobal2.h"
#include "forms/U_PesquisaGlobal5.h"
#include "forms/U_PesquisaGlobal5Report.h"
#include "i18n/Translation.h"
#include "integrations/UDeDadosParaJSON.h"
#include "integrations/WS_CEP.h"
#include "sales_summary/U_ResumoVendasLinhaProduto.h"
#include "soap/InvokableRegistry.h"
#include "soap/TypeRegistry.h"
#include "support/DbTest.h"
#include "support/LayoutCheck.h"
#include "ui/Clock.h"
#include "ui/Dialogs.h"
#include "ui/Handlers.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <libpq-fe.h>

using erp::Value;

namespace {

/// The module loaded as the host loads it, on a connection of the test's own that stands for the
/// host's; unloaded after each test.
class Modulo : public ::testing::Test
{
protected:
    // Starts from the default exception handler and a loaded module that has no session yet. Tests
    // that need the database must call `sincroniza` first.
    void SetUp() override
    {
        m_conn.reset(erp::test::connect());
        erp::ui::setExceptionHandler({});
        erp::module::load();
    }
    // Unloads before the connection closes, because the module may still be using that session.
    // Several tests have already unloaded by then, so a second unload in a row must do no harm.
    void TearDown() override
    {
        erp::module::unload();
        erp::ui::setExceptionHandler({});
        m_conn.reset();
    }

    // Goes straight to the host's connection and not through the module, so it also works before
    // the hand-over and after the unload.
    Value host(const QString &sql, const std::vector<Value> &params = {})
    {
        return erp::test::execOn(m_conn.get(), sql, params);
    }
    /// Leaves hand-over rows as the host does: name, value, order.
    void entrega(const std::vector<std::tuple<QString, Value, int>> &linhas)
    {
        for (const auto &[nome, valor, ordem] : linhas) {
            host(QStringLiteral("insert into nuvra.nuvra_session (name, c_value, n_value) "
                                "values ($1, $2, $3)"),
                 {Value(nome), valor, Value(ordem)});
        }
    }
    // Lends the raw handle to the module; `m_conn` remains its owner.
    void sincroniza() { erp::module::dbSync(m_conn.get()); }
    int idioma() const { return DataModule_Library->siLangDispatcher_Main->language(); }

    erp::test::Connection m_conn;
    erp::ui::ScriptedDialogs m_dialogs;
    // Declared after `m_dialogs`, whose address it takes, so it is also destroyed first and the
    // scripted dialogs are never left installed after their object has gone.
    erp::ui::ScopedDialogs m_scopedDialogs{&m_dialogs};
};

} // namespace

// Shows the state that load alone leaves, with no hand-over: the globals exist, the language is 1
// and the database object has its name but no connection.
TEST_F(Modulo, LoadCreatesTheGlobalsWithoutTouchingTheDatabase)
{
    EXPECT_TRUE(erp::module::isLoaded());
    EXPECT_NE(F_PesquisaGlobal, nullptr);
    EXPECT_NE(F_PesquisaGlobal2, nullptr);
    EXPECT_NE(F_PesquisaGlobal5, nullptr);
    EXPECT_NE(F_PesquisaGlobal5Report, nullptr);
    EXPECT_NE(F_Erro, nullptr);
    ASSERT_NE(DataModule_Library, nullptr);
    EXPECT_FALSE(DataModule_Library->Database1->connected());
    EXPECT_EQ(DataModule_Library->Database1->databaseName(), QStringLiteral("Data_Base"));
    EXPECT_EQ(erp::formatSettings().shortDateFormat, QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(idioma(), 1);
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    // The forms created by load are top-level windows too, and none of them may appear on the
    // host's screen.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << qPrintable(w->objectName());
}

TEST_F(Modulo, LoadRegistersTheSoapContractsAndInvokesNone)
{
    for (const char *name : {"SiviraFullWebServiceSoap",
                             "SiviraFullWebServiceHttpGet",
                             "SiviraFullWebServiceHttpPost",
                             "LeitorCarnesWS",
                             "INFe",
                             "ICTe",
                             "IMDFe",
                             "InvoiceCareServicesSoap",
                             "IKRX",
                             "VisiLog_Rotas_PRO_WSSoap",
                             "WSTransacional",
                             "ATMWebSvrPortType",
                             "IKRXCep"})
        EXPECT_TRUE(erp::soap::InvokableRegistry::instance().find(name)) << name;

    // The postal-code service's contract: RPC style with SOAP encoding (no invoke options).
    const auto cep = erp::soap::InvokableRegistry::instance().find("IKRXCep");
    // Fatal, because the lines below read the contract through the optional.
    ASSERT_TRUE(cep.has_value());
    EXPECT_EQ(cep->targetNamespace, "urn:U_KRX-IKRXCep");
    EXPECT_EQ(cep->encoding, "utf-8");
    // The action is built from the interface's namespace, a `#` and the method name.
    EXPECT_EQ(cep->soapAction("ConsultaCep"), "urn:U_KRX-IKRXCep#ConsultaCep");
    EXPECT_FALSE(cep->documentStyle());
    // The structure has a namespace of its own, different from that of the interface which uses
    // it.
    const auto *cepStruct = erp::soap::RemotableTypeRegistry::instance().find(typeid(CepStruct));
    ASSERT_NE(cepStruct, nullptr);
    EXPECT_EQ(cepStruct->ns, "urn:ActionWebService");
    EXPECT_NE(erp::soap::RemotableTypeRegistry::instance().find(typeid(CepStructArray)), nullptr);
}

TEST_F(Modulo, DBSyncTakesTheHandOverRowsInOrderAndDeletesThem)
{
    // Left out of order, with positions 2, 1 and 3, so the expected list proves sorting by the
    // order column: LANGUAGE comes before USER NAME. The third name carries the marker at both
    // ends and must come out as plain `X`, so removing just the prefix would not be enough.
    entrega({{QStringLiteral("*BDE*USER NAME"), Value("VENDAS"), 2},
             {QStringLiteral("*BDE*LANGUAGE"), Value("3"), 1},
             {QStringLiteral("*BDE*X*BDE*"), Value("x"), 3}});
    sincroniza();
    erp::db::Database &db = *DataModule_Library->Database1;
    EXPECT_EQ(db.params(),
              (QStringList{QStringLiteral("LANGUAGE=3"),
                           QStringLiteral("USER NAME=VENDAS"),
                           QStringLiteral("X=x")}));
    EXPECT_TRUE(db.isAdopted());
    EXPECT_EQ(idioma(), 3);
    // The rows are consumed by the hand-over, so a later one cannot read them again.
    EXPECT_EQ(host(QStringLiteral("select count(*) from nuvra.nuvra_session "
                                  "where name like '*BDE*%'")),
              Value(0));
    // Queries of the module run on the host's session.
    EXPECT_EQ(DataBase().exec(QStringLiteral("select pg_backend_pid()")).value(0, 0),
              host(QStringLiteral("select pg_backend_pid()")));
}

namespace {

// The buttons of a question as Qt's own box shows them: "Yes/No" in the box's words, mnemonics
// dropped.
std::string botoesDaPergunta()
{
    QStringList textos;
    // Queued before the question opens, because `message` does not return until it is answered.
    // The timer fires inside the box's own event loop.
    QTimer::singleShot(0, [&textos] {
        auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!caixa)
            return;
        for (auto botao : {QMessageBox::Yes, QMessageBox::No})
            textos << caixa->button(botao)->text().remove(QLatin1Char('&'));
        erp::test::savePicture(caixa, QStringLiteral("pergunta"));
        // Answers the question, which lets `message` return; the texts must have been read by
        // then.
        caixa->button(QMessageBox::No)->click();
    });
    // Used directly, past the scripted dialogs of the fixture, since only a real box has
    // translated buttons.
    erp::ui::QtDialogs qt;
    EXPECT_EQ(qt.message(QStringLiteral("Deseja excluir registro?"),
                         QStringLiteral("Confirmação"),
                         erp::ui::Icon::Confirmation,
                         {erp::ui::Result::Yes, erp::ui::Result::No}),
              erp::ui::Result::No);
    return textos.join(QLatin1Char('/')).toStdString();
}

} // namespace

// Qt's own buttons and dialogs speak the module's language from the load on, and follow the
// language the host hands over.
TEST_F(Modulo, QtsOwnDialogsSpeakTheModulesLanguage)
{
    // Nothing has been handed over yet, so this is the language set by load.
    EXPECT_EQ(botoesDaPergunta(), "Sim/Não");
    QPrinter impressora;
    QPrintDialog dialogo(&impressora);
    erp::test::checkWindow(&dialogo, QStringLiteral("dialogo-impressao"));
    dialogo.hide();

    struct Caso
    {
        const char *idioma;
        const char *botoes;
    };
    // Portuguese comes last so that the way back from another language is tested too, not just the
    // starting state. For example, "2" must turn the buttons into "Sí/No" before "3" turns them
    // into "Yes/No".
    const Caso casos[] = {{"2", "Sí/No"}, {"3", "Yes/No"}, {"1", "Sim/Não"}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.idioma);
        // Needed in each round, because the previous hand-over deleted its row.
        entrega({{QStringLiteral("*BDE*LANGUAGE"), Value(c.idioma), 1}});
        sincroniza();
        EXPECT_EQ(botoesDaPergunta(), c.botoes);
    }
}

TEST_F(Modulo, DBSyncWithoutRowsEmptiesTheParametersAndSpeaksPortuguese)
{
    entrega({{QStringLiteral("*BDE*LANGUAGE"), Value("2"), 1}});
    sincroniza();
    ASSERT_EQ(idioma(), 2);
    // The first call deleted the language row, so this one finds none: the parameters are emptied
    // and the language falls from 2 back to 1 instead of keeping its last value.
    sincroniza();
    EXPECT_TRUE(DataModule_Library->Database1->params().isEmpty());
    EXPECT_EQ(idioma(), 1);

    // A language that is not a number also ends as 1; the word is not matched against language
    // names.
    entrega({{QStringLiteral("*BDE*LANGUAGE"), Value("espanhol"), 1}});
    sincroniza();
    EXPECT_EQ(idioma(), 1);
}

// Without the host's open session the module never logs in by itself, least of all as the role
// the process environment names (a superuser on the test cluster).
TEST_F(Modulo, DBSyncWithoutAnOpenHandleIsRefusedAndNothingLogsInByItself)
{
    erp::db::Database &db = *DataModule_Library->Database1;
    // Checks both effects: the query is refused with a database error, and the attempt leaves no
    // connection behind.
    const auto semLogin = [&db] {
        EXPECT_THROW(DataBase().exec(QStringLiteral("select 1")), erp::db::DbError);
        EXPECT_FALSE(db.connected());
    };
    semLogin(); // a query before any hand-over

    EXPECT_THROW(erp::module::dbSync(nullptr), erp::Error);
    semLogin();

    erp::test::Connection fechada(erp::test::connect());
    // Ended from the host's session, which gives a handle that is not null but whose session is
    // dead.
    host(QStringLiteral("select pg_terminate_backend($1)"), {Value(PQbackendPID(fechada.get()))});
    // The client library notices the lost session only when it next talks to the server, so small
    // queries are sent until the status changes, at most 100 times.
    for (int i = 0; i < 100 && PQstatus(fechada.get()) == CONNECTION_OK; ++i)
        PQclear(PQexec(fechada.get(), "select 1"));
    ASSERT_NE(PQstatus(fechada.get()), CONNECTION_OK);
    EXPECT_THROW(erp::module::dbSync(fechada.get()), erp::Error);
    semLogin();

    // After a good hand-over a refused one leaves the host's session in use.
    sincroniza();
    // The null handle is refused before the adopted session is given up: the process number below
    // is still the host's.
    EXPECT_THROW(erp::module::dbSync(nullptr), erp::Error);
    EXPECT_TRUE(db.isAdopted());
    EXPECT_EQ(DataBase().exec(QStringLiteral("select pg_backend_pid()")).value(0, 0),
              host(QStringLiteral("select pg_backend_pid()")));
}

TEST_F(Modulo, LanguageTwoSwitchesOpenAndLaterWindows)
{
    std::unique_ptr<TF_EntryGrid5> aberta(erp::ui::create<TF_EntryGrid5>(nullptr));
    // The text in language 1 ends with a space, which is part of the expected value.
    ASSERT_EQ(aberta->siLang_F_EntryGrid5->string(0), QStringLiteral("Listagem "));
    entrega({{QStringLiteral("*BDE*LANGUAGE"), Value("2"), 1}});
    sincroniza();
    // The window that was already open changes its texts in place; the one created next starts
    // with the new language.
    EXPECT_EQ(aberta->siLang_F_EntryGrid5->string(0), QStringLiteral("Listado"));
    std::unique_ptr<TF_EntryGrid5> depois(erp::ui::create<TF_EntryGrid5>(nullptr));
    EXPECT_EQ(depois->siLang_F_EntryGrid5->string(0), QStringLiteral("Listado"));
}

TEST_F(Modulo, AfterDBSyncHandlerErrorsEndInTheErrorWindowExceptTheSilentAbort)
{
    QPushButton botao;
    std::function<void()> acao;
    // Bound once, with `acao` captured by reference. Each phase only swaps the action, so the same
    // button and binding are tested before the hand-over, after it and after the unload.
    erp::ui::bind(&botao, &QPushButton::clicked, &botao, [&acao] { acao(); });

    // Before the hand-over: the platform's default message.
    acao = [] { throw erp::Error(QStringLiteral("antes")); };
    botao.click();
    // This count stays at one until the unload, which is how the later checks show that neither
    // the error window nor the abort adds a message.
    ASSERT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_EQ(m_dialogs.lastMessage().text, QStringLiteral("antes"));
    EXPECT_TRUE(m_dialogs.modalRuns().isEmpty());

    sincroniza();
    acao = [] { throw erp::Error(QStringLiteral("depois")); };
    botao.click();
    // The hand-over installs the module's handler: the error now opens the error window, which
    // keeps the text as its technical message.
    EXPECT_EQ(m_dialogs.modalRuns(), QStringList{QStringLiteral("F_Erro")});
    EXPECT_EQ(F_Erro->sMensagemTecnica, QStringLiteral("depois"));

    // An abort is an exception as well, but it must end silently, so both counts below stay as
    // they were.
    acao = [] { erp::abort(); };
    botao.click();
    EXPECT_EQ(m_dialogs.modalRuns().size(), 1);
    EXPECT_EQ(m_dialogs.messages().size(), 1);

    // Once the module is unloaded the error window is gone: the default message shows again.
    erp::module::unload();
    acao = [] { throw erp::Error(QStringLiteral("descarregado")); };
    botao.click();
    EXPECT_EQ(m_dialogs.lastMessage().text, QStringLiteral("descarregado"));
}

// Pins the limit on the clock difference in both directions. An eighth of a day is 86400 / 8 =
// 10800 seconds, or three hours: at exactly 10800 the window opens, at 10801 it is refused with a
// warning.
TEST_F(Modulo, ModalSummaryChecksTheClocksStrictlyBothWays)
{
    sincroniza();
    const QDateTime servidor(QDate(2024, 6, 10), QTime(12, 0));
    struct Caso
    {
        const char *nome;
        qint64 diferencaSegundos; // local minus server
        bool abre;
    };
    const Caso casos[] = {
        {"same time", 0, true},
        {"local exactly 0.125 day ahead", 3 * 3600, true},
        {"local exactly 0.125 day behind", -3 * 3600, true},
        {"local just beyond ahead", 3 * 3600 + 1, false},
        {"local just beyond behind", -3 * 3600 - 1, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // The recorder is shared by the cases, and the counts below are meant for one case at a
        // time.
        m_dialogs.clearRecords();
        // The first clock is the local one and the second the server's, so a positive difference
        // puts the local computer ahead.
        erp::ui::ScopedClocks relogios(erp::ui::fixedClock(servidor.addSecs(c.diferencaSegundos)),
                                       erp::ui::fixedClock(servidor));
        QPointer<QWidget> mostrada;
        // Stands in for the user closing the window. The guarded pointer turns null when the
        // window is deleted, which the last check of the case relies on.
        m_dialogs.onModal(QStringLiteral("F_ResumoVendasLinhaProduto"), [&mostrada](QWidget *w) {
            mostrada = w;
            return erp::ui::Result::Cancel;
        });
        erp::module::abreResumoVendasLinhaProduto(true);
        // Null in both outcomes: after a modal run has ended, and when the window was refused.
        EXPECT_EQ(F_ResumoVendasLinhaProduto, nullptr);
        if (c.abre) {
            EXPECT_EQ(m_dialogs.modalRuns(),
                      QStringList{QStringLiteral("F_ResumoVendasLinhaProduto")});
            EXPECT_TRUE(m_dialogs.messages().isEmpty());
        } else {
            EXPECT_TRUE(m_dialogs.modalRuns().isEmpty());
            ASSERT_EQ(m_dialogs.messages().size(), 1);
            EXPECT_EQ(m_dialogs.lastMessage().text,
                      QStringLiteral(
                          "Data/hora do servidor é muito diferente do computador local."));
            EXPECT_EQ(m_dialogs.lastMessage().icon, erp::ui::Icon::Warning);
        }
        // In the refused cases the script never ran, so the pointer was null from the start.
        EXPECT_TRUE(mostrada.isNull()); // freed after the modal run
    }
}

TEST_F(Modulo, TwoModelessOpeningsGiveTwoWindowsAndLibExitFreesThem)
{
    sincroniza();
    erp::module::abreResumoVendasLinhaProduto(false);
    // Kept at once, because the next opening makes the global point to the second window.
    QPointer<TF_ResumoVendasLinhaProduto> primeira = F_ResumoVendasLinhaProduto;
    erp::module::abreResumoVendasLinhaProduto(false);
    QPointer<TF_ResumoVendasLinhaProduto> segunda = F_ResumoVendasLinhaProduto;
    ASSERT_TRUE(primeira && segunda);
    EXPECT_NE(primeira.data(), segunda.data());
    EXPECT_TRUE(primeira->isVisible());
    EXPECT_TRUE(segunda->isVisible());
    EXPECT_TRUE(m_dialogs.modalRuns().isEmpty());

    // Closing only hides a modeless window. It still exists after the pending events have run and
    // still counts among the two open summaries; the unload is what frees it.
    segunda->close();
    QCoreApplication::processEvents();
    ASSERT_TRUE(segunda);
    EXPECT_FALSE(segunda->isVisible());
    EXPECT_TRUE(primeira->isVisible());
    EXPECT_EQ(erp::module::resumosNaoModais().size(), 2);

    QStringList liberados;
    for (QObject *o : std::initializer_list<QObject *>{F_PesquisaGlobal,
                                                       F_PesquisaGlobal2,
                                                       F_PesquisaGlobal5,
                                                       F_PesquisaGlobal5Report,
                                                       F_Erro,
                                                       DataModule_Library,
                                                       primeira.data()}) {
        // The name is copied at connection time, since the signal comes while the object is
        // already being destroyed.
        QObject::connect(o, &QObject::destroyed, [&liberados, nome = o->objectName()] {
            liberados << nome;
        });
    }
    erp::module::unload();
    EXPECT_TRUE(primeira.isNull());
    EXPECT_TRUE(segunda.isNull());
    // Fixes the order of destruction: the summary window goes before the shared forms, and the
    // data module goes last. Only the first of the two summaries is watched, hence a single entry
    // for them.
    EXPECT_EQ(liberados.first(), QStringLiteral("F_ResumoVendasLinhaProduto"));
    EXPECT_EQ(liberados.mid(1),
              (QStringList{QStringLiteral("F_PesquisaGlobal"),
                           QStringLiteral("F_PesquisaGlobal2"),
                           QStringLiteral("F_PesquisaGlobal5"),
                           QStringLiteral("F_PesquisaGlobal5Report"),
                           QStringLiteral("F_Erro"),
                           QStringLiteral("DataModule_Library")}));
    EXPECT_FALSE(erp::module::isLoaded());
    EXPECT_EQ(F_ResumoVendasLinhaProduto, nullptr);
    EXPECT_EQ(F_Erro, nullptr);
    EXPECT_EQ(DataModule_Library, nullptr);
    // The host's connection stays open.
    EXPECT_EQ(host(QStringLiteral("select 1")), Value(1));
}

TEST_F(Modulo, LoadRegistersTheSoapContractsOnceAndUnloadUnregistersNothing)
{
    using erp::contracts::TypeRegistration;
    auto &interfaces = erp::soap::InvokableRegistry::instance();
    auto &types = erp::soap::RemotableTypeRegistry::instance();
    struct Counts
    {
        std::size_t interfaces, methods, params, types, externalProps;
        // Compares the five counts together, so one check notices a change in any of them.
        bool operator==(const Counts &) const = default;
    };
    const auto counts = [&] {
        Counts c{interfaces.interfaceCount(), 0, 0, types.typeCount(), types.externalPropCount()};
        // A name that is not registered adds nothing, so a missing service shows up as a total
        // that is too low.
        for (const char *name : {"ICargas", "INFe", "ICTe", "IMDFe"})
            if (const auto found = interfaces.find(name)) {
                c.methods += found->methods.size();
                for (const auto &method : found->methods)
                    c.params += method.params.size();
            }
        return c;
    };

    const Counts loaded = counts();
    // SetUp loaded the module: the load, NF-e, CT-e and MDF-e services are registered with every
    // one of their types.
    EXPECT_EQ(loaded.methods, 101u + 34u + 42u + 11u);
    EXPECT_EQ(loaded.params, 187u + 82u + 110u + 28u);
    for (const auto &table : {LoadServiceRegistrations(),
                              INFeTypeRegistrations(),
                              ICTeTypeRegistrations(),
                              IMDFeTypeRegistrations()})
        for (const TypeRegistration &entry : table) {
            // Entries with the item name role are left out, as they are not expected to be found
            // by their type.
            if (entry.role != TypeRegistration::Role::ItemName) {
                EXPECT_NE(types.find(entry.type), nullptr) << entry.internalName;
            }
        }

    // The finalizations unregister nothing; the next load's registrations change nothing.
    erp::module::unload();
    // Equal counts after the unload show that nothing was removed, and equal counts after the next
    // load show that nothing was registered twice.
    EXPECT_EQ(counts(), loaded);
    erp::module::load();
    EXPECT_EQ(counts(), loaded);
}

// The units register in the house's order (postal codes, trip monitoring, meat traceability, load
// service, NF-e, CT-e, MDF-e, NF-e data, document server, route planning, freight payment,
// insurance), once per library load: LibExit leaves them alone, and the library's own unload only
// moves their counters.
TEST_F(Modulo, TheSoapContractUnitsRegisterInOrderOncePerLibraryLoad)
{
    auto &interfaces = erp::soap::InvokableRegistry::instance();
    const std::vector<std::string> order = {"IKRXCep",
                                            "SiviraFullWebServiceSoap",
                                            "SiviraFullWebServiceHttpGet",
                                            "SiviraFullWebServiceHttpPost",
                                            "LeitorCarnesWS",
                                            "ICargas",
                                            "INFe",
                                            "ICTe",
                                            "IMDFe",
                                            "InvoiceCareServicesSoap",
                                            "IKRX",
                                            "VisiLog_Rotas_PRO_WSSoap",
                                            "WSTransacional",
                                            "ATMWebSvrPortType"};
    // Compares the whole list, so an additional interface fails the test just as a missing or
    // misplaced one does.
    EXPECT_EQ(interfaces.interfaceNames(), order);

    erp::module::unload();
    // Follows the module's own unload, as when the library itself leaves the process; the load
    // after it must not add or reorder names.
    erp::module::libraryUnload();
    erp::module::load();
    EXPECT_EQ(interfaces.interfaceNames(), order);
}

TEST_F(Modulo, TheBankSlipListsLiveFromLoadToUnload)
{
    ASSERT_NE(ListaCamposTitulo, nullptr);
    EXPECT_EQ(ListaCamposTitulo->Count(), 58);
    // Taken before the unload and compared as a difference, so instances that do not belong to
    // these lists cannot disturb the result: exactly 95 must disappear.
    const int vivos = TDeDadosParaJSON::instancias();
    erp::module::unload();
    EXPECT_EQ(TDeDadosParaJSON::instancias(), vivos - 95);
    // The pointers are copied when the loop starts, so it has to come after the unload to see that
    // the globals were reset to null.
    for (const TListaCampos *lista : {ListaCamposTitulo,
                                      ListaCamposImpressao,
                                      ListaCamposCedente,
                                      ListaCamposConta,
                                      ListaCamposConvenio})
        EXPECT_EQ(lista, nullptr);
}
