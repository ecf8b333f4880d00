// What a user sees of the shared windows (the error window, the preview, the export window and
// the lookups over a small table): each shown at its own size, with whole texts, no controls over
// each other and no literal mnemonics. The filter needs the loaded module and is looked at on the
// roads of the windows that open it. A shared window added to the forms gets its row here.
#include "forms/U_Erro.h"
#include "forms/U_PesquisaGlobal.h"
#include "forms/U_PesquisaGlobal2.h"
#include "forms/U_PesquisaGlobal5.h"
#include "forms/U_PesquisaGlobal5Report.h"
#include "forms/U_Preview.h"
#include "forms/U_RelatorioExportar.h"
#include "support/DbTest.h"
#include "support/LayoutCheck.h"
#include "ui/Dialogs.h"
#include "ui/Form.h"
#include "ui/Handlers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

/// A window made for its row alone.
template<class T>
std::function<QWidget *()> nova()
{
    return [] { return erp::ui::create<T>(nullptr); };
}

struct Linha
{
    const char *nome;
    std::function<QWidget *()> abre;
    QStringList podeCortar = {}; ///< what may show a cut text (see layoutProblems)
};

// One line per window.
const Linha linhas[] = {
    {"erro", nova<TF_Erro>()},
    {"preview", nova<TF_Preview>()},
    {"exportar", nova<TF_RelatorioExportar>()},
};

TEST(JanelasLegiveisTest, CadaJanelaComum)
{
    erp::ui::ScriptedDialogs dialogos;
    const erp::ui::ScopedDialogs servico(&dialogos);
    for (const Linha &l : linhas) {
        SCOPED_TRACE(l.nome);
        std::unique_ptr<QWidget> w(l.abre());
        ASSERT_NE(w, nullptr);
        erp::test::checkWindow(w.get(), QString::fromLatin1(l.nome), l.podeCortar);
    }
}

/// The lookups over a table of a few rows, with a long name among them as real data has. Both
/// rows are active: a search that finds one row closes the report lookup at once.
class PesquisasLegiveis : public erp::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        schema();
        exec(QStringLiteral("CREATE TABLE pesq (codigo integer, nome varchar(60), valor "
                            "numeric(12,2), data date, rid text, ativo integer)"));
        exec(QStringLiteral(
            "INSERT INTO pesq VALUES "
            "(1, 'Frigorífico Boa Vista Comércio de Carnes Ltda', 1234567.25, '2024-01-31', "
            "'r1', 1), (2, 'Açougue Central', 2.00, '2024-02-15', 'r2', 1)"));
    }
};

TEST_F(PesquisasLegiveis, CadaPesquisa)
{
    using erp::ui::Result;
    erp::ui::ScriptedDialogs dialogos;
    const erp::ui::ScopedDialogs servico(&dialogos);
    const QString sql = QStringLiteral("SELECT rid \"ROWID\", codigo \"Código\", nome \"Nome\", "
                                       "valor \"Valor\", data \"Data\" FROM pesq");
    struct Pesquisa
    {
        const char *nome;
        std::function<void(erp::db::Database &)> abre;
        QStringList podeCortar = {};
    };
    const Pesquisa linhas[] = {
        {"pesquisa-global5",
         [&](erp::db::Database &db) {
             std::unique_ptr<TF_PesquisaGlobal5> f(erp::ui::create<TF_PesquisaGlobal5>(nullptr));
             f->Query->setDatabase(&db);
             f->Open(sql, 2, 3, 1, pgWordSearch);
         }},
        {"pesquisa-global2",
         [&](erp::db::Database &db) {
             std::unique_ptr<TF_PesquisaGlobal2> f(erp::ui::create<TF_PesquisaGlobal2>(nullptr));
             f->Query->setDatabase(&db);
             f->Open(sql, 2, 3, 1, pgWordSearch);
         }},
        {"pesquisa-global",
         [&](erp::db::Database &db) {
             std::unique_ptr<TF_PesquisaGlobal> f(erp::ui::create<TF_PesquisaGlobal>(nullptr));
             f->Query->setDatabase(&db);
             f->Query->setSqlText(
                 QStringLiteral("SELECT codigo \"Código\", nome \"Nome\" FROM pesq "
                                "WHERE Upper(nome) LIKE :WordSearch"));
             f->WordSearch = true;
             f->Open();
         }},
        {"pesquisa-global5-relatorio",
         [&](erp::db::Database &db) {
             std::unique_ptr<TF_PesquisaGlobal5Report> f(
                 erp::ui::create<TF_PesquisaGlobal5Report>(nullptr));
             f->Query->setDatabase(&db);
             f->parametrosPesquisa.Sql = QStringLiteral(
                 "SELECT 0 SEL, codigo \"Código\", nome \"Nome\", ativo FROM pesq");
             f->parametrosPesquisa.utilizaMultiplasSelecao = true;
             f->Open();
         }},
    };
    // A lookup that fails shows the error window instead: the failure goes to the test.
    const erp::ui::ExceptionHandler anterior = erp::ui::setExceptionHandler(
        [](std::exception_ptr e) { ADD_FAILURE() << erp::ui::exceptionText(e).toStdString(); });
    for (const Pesquisa &l : linhas) {
        SCOPED_TRACE(l.nome);
        bool viu = false;
        dialogos.pushModal([&](QWidget *w) {
            viu = true;
            erp::test::checkWindow(w, QString::fromLatin1(l.nome), l.podeCortar);
            return Result::Cancel;
        });
        l.abre(db());
        EXPECT_TRUE(viu);
    }
    erp::ui::setExceptionHandler(anterior);
}

} // namespace
