/*
 * Runs the sales summary window on database rows made for each test and checks what it shows:
 * labels, grid, footers, messages and focus, along with the ids it keeps in clausula_in. Extra
 * rows are created before abre(), which switches to the scenario's user, opens the window and
 * installs the exception recorder. Tests then fill the edits and call localiza(), where an escaped
 * exception lands in erros, or call a handler directly, where it reaches the test itself. Modal
 * dialogs are answered by functions registered in m_dialogs before the action that opens them.
 */
#include "CenarioVendas.h"
#include "frame/FrameTest.h"

#include "Rotinas.h"
#include "core/Error.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/NumEdit.h"
#include "forms/RadioGroup.h"
#include "forms/U_PesquisaGlobal5.h"
#include "sales_summary/U_ResumoVendasLinhaProduto.h"
#include "sales_summary/U_ResumoVendasLinhaProdutoConsultaLinha.h"
#include "ui/Clock.h"
#include "ui/Grid.h"
#include "ui/Handlers.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using erp::Value;
using erp::test::CenarioVendas;
using erp::ui::Icon;

namespace {

// Fixed, so the default dates and the daily average do not depend on the day the tests run.
const QDate Hoje(2031, 3, 14);

/// The summary window on a scenario of its own, run as the scenario's user with the server's
/// clock on the scenario's billing day; dialogs scripted, exceptions of clicked handlers recorded.
class ResumoJanelaTest : public erp::test::FrameDbTest
{
protected:
    void SetUp() override
    {
        FrameDbTest::SetUp();
        c = std::make_unique<CenarioVendas>(DataBase());
        linha = c->linha(QStringLiteral("Bovinos"));
        produto = c->produto(linha, QStringLiteral("KG"));
        // Two orders with one item each, weighing 10 and 20 at a price of 10. Both items belong to
        // the same line, so a search is expected to merge them into a single row.
        c->item(c->pedido(), produto, 1, 10, 10, 10);
        c->item(c->pedido(), produto, 1, 20, 10, 10);
    }

    // The window goes first, while the scenario and the connection it works on still exist. The
    // handler installed by abre() captures this fixture, so the previous one has to be back before
    // the fixture is destroyed.
    void TearDown() override
    {
        janela.reset();
        erp::ui::setExceptionHandler(anterior);
        c.reset();
        FrameDbTest::TearDown();
    }

    /// Opens the window as the scenario's user (with its company as the session's current one).
    void abre()
    {
        c->comoUsuario();
        // The last argument, true, ties the setting to the current transaction, so it holds for
        // the window's queries just as long as they run in that transaction.
        sql(QStringLiteral("SELECT set_config('nuvra.empresa', $1, true)"),
            {QString::number(c->empresa)});
        janela.reset(erp::ui::create<TF_ResumoVendasLinhaProduto>(nullptr));
        // The form's global variable points at the window without owning it; janela is the owner.
        F_ResumoVendasLinhaProduto = janela.get();
        anterior = erp::ui::setExceptionHandler(
            [this](std::exception_ptr e) { erros << erp::ui::exceptionText(e); });
        janela->onShow();
    }

    /// The search as a click on "&Localizar": what escapes ends in the recorded errors.
    void localiza() { janela->B_Localiza->click(); }

    // Reads the ids kept under a key: in these tests 1 stands for the sales groups and 2 for the
    // companies. The result is sorted by number, so expected lists are written in ascending order,
    // whatever the order in the memo.
    QList<qint64> clausulaIn(int chave)
    {
        QList<qint64> valores;
        const erp::db::Result r = DataBase().exec(
            QStringLiteral("SELECT numero FROM nuvra.clausula_in WHERE chave = $1 ORDER BY numero"),
            {chave});
        for (int i = 0; i < r.rowCount(); ++i)
            valores << r.value(i, 0).toInt();
        return valores;
    }

    std::unique_ptr<CenarioVendas> c;
    std::unique_ptr<TF_ResumoVendasLinhaProduto> janela;
    // The handler that was active before abre(), kept for TearDown to restore.
    erp::ui::ExceptionHandler anterior;
    // Fixes the second of the two clocks at 09:00 on Hoje. As a member it is built before SetUp
    // and outlives TearDown, so it covers the whole life of the window.
    erp::ui::ScopedClocks relogios{{}, erp::ui::fixedClock(QDateTime(Hoje, QTime(9, 0)))};
    // Texts of the exceptions that escaped a clicked handler. They pile up over a test, so a test
    // that provokes one clears the list before its next check.
    QStringList erros;
    qint64 linha = 0;
    qint64 produto = 0;
};

TEST_F(ResumoJanelaTest, AbreComEmpresaAtualEDataDoServidor)
{
    abre();
    EXPECT_EQ(janela->caption(), QStringLiteral("Resumo de Vendas por Linha e Produto"));
    EXPECT_EQ(janela->dbeEmpresa->toPlainText(), QString::number(c->empresa));
    EXPECT_EQ(janela->AdrockDateTimeEdit1->date(), Hoje);
    EXPECT_EQ(janela->AdrockDateTimeEdit2->date(), Hoje);
    EXPECT_EQ(janela->Label5->text(), QStringLiteral("<Todas>"));
    EXPECT_EQ(janela->Label6->text(), QStringLiteral("<Todas>"));
    EXPECT_EQ(janela->Label12->text(), QStringLiteral("<Todos>"));
    EXPECT_EQ(janela->Label16->text(), QStringLiteral("<Todos>"));
    EXPECT_EQ(janela->Label18->text(), QStringLiteral("<Todas>"));
    EXPECT_TRUE(janela->Label19->text().isEmpty());
    // Asks whether the button would show once the window does; isVisible() would also depend on
    // the window being on screen.
    EXPECT_TRUE(janela->b_grafico->isVisibleTo(janela.get()));
    // The list edit and its button start disabled and wait for their check box, which later tests
    // tick.
    EXPECT_FALSE(janela->Edit3->isEnabled());
    EXPECT_FALSE(janela->SpeedButton3->isEnabled());
    EXPECT_FALSE(janela->Edit2->isEnabled());
    EXPECT_EQ(janela->cxRadioGroup1->ItemIndex(), 0);
    EXPECT_FALSE(janela->Q_Consulta->isActive());
    EXPECT_FALSE(janela->Q_ConsultaLinha->paramCheck());
    // Before the first search both queries hold the same text. A search can then add conditions to
    // Q_Consulta, as the category test shows.
    EXPECT_EQ(janela->Q_Consulta->sqlText(), janela->Q_ConsultaLinha->sqlText());
}

TEST_F(ResumoJanelaTest, PesquisaPreencheGradeERodape)
{
    abre();
    // Moves the start away from the default, where both ends are Hoje, so that the daily average
    // can be told apart from the total weight.
    janela->AdrockDateTimeEdit1->setDate(QDate(2031, 3, 1));
    localiza();
    ASSERT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(janela->Q_Consulta->isActive());
    ASSERT_EQ(janela->Q_Consulta->recordCount(), 1);
    EXPECT_EQ(janela->Q_Consulta->fieldByName(QStringLiteral("SEQUENCIAL_LINHA")).asInteger(),
              linha);

    erp::ui::Grid *g = janela->grdResumoLinha;
    struct Coluna
    {
        const char *titulo;
        const char *campo;
        int largura;
    };
    // Listed in display order, since the loop below compares by position. Titles go through
    // fromUtf8 because of their accents, while the field names are plain ASCII.
    const Coluna esperadas[] = {
        {"Linha", "LINHA", 209},
        {"Qtde", "QUANTIDADE", 70},
        {"Peso", "PESO", 84},
        {"Peso Md. Diário", "PESO_MEDIO", 105},
        {"(%) Peso", "PERCENTUAL_PESO", 73},
        {"R$ Venda", "VALOR", 97},
        {"R$ Tabela", "VALORVENDA", 96},
        {"Preço Md.", "PRECO_MEDIO", 75},
        {"(%) Valor", "PERCENTUAL_VALOR", 76},
        {"Prazo Md.", "PRAZO_MEDIO", 70},
    };
    // Fatal on purpose: the loop runs to the grid's own column count and would read past the end
    // of esperadas if the grid had more columns.
    ASSERT_EQ(g->columnCount(), int(std::size(esperadas)));
    for (int i = 0; i < g->columnCount(); ++i) {
        SCOPED_TRACE(esperadas[i].titulo);
        EXPECT_EQ(g->column(i)->caption(), QString::fromUtf8(esperadas[i].titulo));
        EXPECT_EQ(g->column(i)->fieldName(), QString::fromLatin1(esperadas[i].campo));
        EXPECT_EQ(g->column(i)->designWidth(), esperadas[i].largura);
    }
    EXPECT_EQ(g->columnByField(QStringLiteral("VALOR"))->background(), QColor(169, 225, 235));
    EXPECT_EQ(g->columnByField(QStringLiteral("PRAZO_MEDIO"))->background(), QColor(255, 255, 234));
    EXPECT_FALSE(g->bandHeadersVisible());
    // 30 kg at 10: "R$ Venda" 300; days 1 to 14 March divide by 13
    EXPECT_EQ(janela->Q_Consulta->fieldByName(QStringLiteral("PESO")).displayText(),
              QStringLiteral("30,0"));
    // 30 / 13 = 2.307..., shown with one decimal and a comma. Dividing by 14, with both end days
    // counted, would show 2,1.
    EXPECT_EQ(janela->Q_Consulta->fieldByName(QStringLiteral("PESO_MEDIO")).displayText(),
              QStringLiteral("2,3"));
    // The single line holds all of the weight, so its share is the full 100.
    EXPECT_EQ(janela->Q_Consulta->fieldByName(QStringLiteral("PERCENTUAL_PESO")).displayText(),
              QStringLiteral("100,0000"));
    // With one row the footer equals that row: 10 x 10 + 20 x 10 = 300. The column is looked up by
    // field and its index passed on, because footerText works by position.
    EXPECT_EQ(g->footerText(g->columnByField(QStringLiteral("VALOR"))->index()),
              QStringLiteral("300,00"));
    EXPECT_EQ(g->footerText(g->columnByField(QStringLiteral("PESO"))->index()),
              QStringLiteral("30,0"));
}

TEST_F(ResumoJanelaTest, CabecalhoDeUmaEDeDuasEmpresas)
{
    const qint64 outra = c->novaEmpresa(QStringLiteral("Filial Sul"));
    abre();
    localiza();
    // One company is shown as code and name; with two, further down, the header has just the codes
    // joined by " - ".
    EXPECT_EQ(janela->GrupoEmpresaCabecalho,
              QStringLiteral("%1 - Frigorífico do Teste").arg(c->empresa));
    EXPECT_EQ(clausulaIn(2), QList<qint64>{c->empresa});
    // The memo still matches what the search stored under key 2, so nothing counts as changed.
    EXPECT_FALSE(janela->verifica_empresa_alterada());

    // The empty line between the codes must not count as a company: key 2 is expected to hold
    // exactly the two codes after the next search.
    janela->dbeEmpresa->setPlainText(QStringLiteral("%1\n\n%2").arg(c->empresa).arg(outra));
    // Typing in the memo does not touch the stored list, so the two now differ until a search
    // stores the new codes.
    EXPECT_TRUE(janela->verifica_empresa_alterada());
    localiza();
    ASSERT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(janela->GrupoEmpresaCabecalho, QStringLiteral("%1 - %2").arg(c->empresa).arg(outra));
    EXPECT_EQ(clausulaIn(2), (QList<qint64>{c->empresa, outra}));

    // Blanks alone mean no choice of company. The search then stores a single 0 under key 2
    // instead of leaving the list empty, and the header reads "<Todas>".
    janela->dbeEmpresa->setPlainText(QStringLiteral("  "));
    EXPECT_TRUE(janela->verifica_empresa_alterada());
    localiza();
    EXPECT_EQ(janela->GrupoEmpresaCabecalho, QStringLiteral("<Todas>"));
    EXPECT_EQ(clausulaIn(2), QList<qint64>{0});
    EXPECT_EQ(janela->GrupoVendaCabecalho, QStringLiteral("<Todas>"));
    EXPECT_EQ(janela->GrupoVenda, 0);
}

TEST_F(ResumoJanelaTest, GruposDeVendaNoCabecalho)
{
    const qint64 g1 = c->grupo(QStringLiteral("Grupo Norte"));
    const qint64 g2 = c->grupo(QStringLiteral("Grupo Sul"));
    abre();
    janela->dbeGrupoVenda->setPlainText(QString::number(g1));
    localiza();
    // The same header rule as for companies: code and name for one group, bare codes for two.
    EXPECT_EQ(janela->GrupoVendaCabecalho, QStringLiteral("%1 - Grupo Norte").arg(g1));
    EXPECT_EQ(janela->GrupoVenda, 1);
    janela->dbeGrupoVenda->setPlainText(QStringLiteral("%1\n%2").arg(g1).arg(g2));
    localiza();
    EXPECT_EQ(janela->GrupoVendaCabecalho, QStringLiteral("%1 - %2").arg(g1).arg(g2));
    EXPECT_EQ(clausulaIn(1), (QList<qint64>{g1, g2}));
}

// The failures of the search: each shows its message and stops before the statement runs.
TEST_F(ResumoJanelaTest, FalhasDaPesquisa)
{
    // A key taken from the scenario without creating a row for it, so it serves as an unknown
    // company and an unknown group alike.
    const qint64 inexistente = c->chave();
    struct Caso
    {
        const char *nome;
        std::function<void(TF_ResumoVendasLinhaProduto &)> prepara;
        QString mensagem;
        Icon icone;
        // Name of the edit that must have the focus after the message; empty means the case does
        // not check the focus.
        QString foco;
        // What key 2 must hold after the failure. In the first case the memo has a valid company
        // followed by an unknown one, and the valid one is still expected in the list.
        QList<qint64> empresas;
    };
    // The period case sets the start to 15 March while the end stays at the default of 14 March,
    // so the period runs backwards by one day.
    const Caso casos[] = {
        {"empresa",
         [&](TF_ResumoVendasLinhaProduto &j) {
             j.dbeEmpresa->setPlainText(QStringLiteral("%1\n%2").arg(c->empresa).arg(inexistente));
         },
         QStringLiteral("Empresa (%1) não cadastrada!").arg(inexistente),
         Icon::Information,
         QStringLiteral("dbeEmpresa"),
         {c->empresa}},
        {"grupo de venda",
         [&](TF_ResumoVendasLinhaProduto &j) {
             j.dbeGrupoVenda->setPlainText(QString::number(inexistente));
         },
         QStringLiteral("Grupo de Venda (%1) não cadastrada!").arg(inexistente),
         Icon::Error,
         QStringLiteral("dbeGrupoVenda"),
         {c->empresa}},
        {"período",
         [](TF_ResumoVendasLinhaProduto &j) { j.AdrockDateTimeEdit1->setDate(Hoje.addDays(1)); },
         QStringLiteral("Período inválido! "),
         Icon::Error,
         QString(),
         {c->empresa}},
    };
    abre();
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        // A new window for each case, so a bad code from the previous one cannot cause the next
        // failure. The user, the company setting and the exception handler from abre() stay in
        // force.
        janela.reset(erp::ui::create<TF_ResumoVendasLinhaProduto>(nullptr));
        janela->onShow();
        // Drops earlier records, so the count of one below stands for the search alone.
        m_dialogs.clearRecords();
        k.prepara(*janela);
        localiza();
        // The failure reaches the user as a message and not as an escaped exception, so nothing is
        // recorded here.
        EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(m_dialogs.messages().size(), 1);
        EXPECT_EQ(m_dialogs.lastMessage().text, k.mensagem);
        EXPECT_EQ(m_dialogs.lastMessage().icon, k.icone);
        EXPECT_FALSE(janela->Q_Consulta->isActive());
        EXPECT_EQ(clausulaIn(2), k.empresas);
        if (!k.foco.isEmpty()) {
            EXPECT_EQ(janela->activeControl()->objectName(), k.foco);
        }
    }
}

// A company added through the lookup goes to key 2 at once, so the change test finds the memo
// as the list holds it and the chart and print-out need no new search.
TEST_F(ResumoJanelaTest, EmpresaDaPesquisaVaiParaAListaNaHora)
{
    const qint64 outra = c->novaEmpresa(QStringLiteral("Filial Oeste"));
    abre();
    localiza();
    ASSERT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    // The window opens the lookup through this global, so the form must exist before the button
    // handler runs. The unique_ptr owns it and frees it at the end of the test.
    F_PesquisaGlobal5 = erp::ui::create<TF_PesquisaGlobal5>(nullptr);
    std::unique_ptr<TF_PesquisaGlobal5> pesquisa(F_PesquisaGlobal5);
    m_dialogs.onModal(QStringLiteral("F_PesquisaGlobal5"), [&](QWidget *w) {
        auto *p = qobject_cast<TF_PesquisaGlobal5 *>(w);
        // companies already in the list are not offered
        EXPECT_FALSE(p->Query->locate(QStringLiteral("Código Empresa"), {Value(c->empresa)}));
        // Has to come last: a successful locate moves to the row found, and that row is what the
        // window takes when the dialog returns Ok.
        EXPECT_TRUE(p->Query->locate(QStringLiteral("Código Empresa"), {Value(outra)}));
        return erp::ui::Result::Ok;
    });
    janela->SpeedButton10Click();
    // Cleared while the form still exists, so the global does not point at a freed form once the
    // test ends.
    F_PesquisaGlobal5 = nullptr;
    EXPECT_EQ(janela->dbeEmpresa->toPlainText(),
              QStringLiteral("%1\n%2").arg(c->empresa).arg(outra));
    // No search has run since the lookup, so the new company can only have come from the button
    // handler.
    EXPECT_EQ(clausulaIn(2), (QList<qint64>{c->empresa, outra}));
    EXPECT_FALSE(janela->verifica_empresa_alterada());
    // a trailing line break is no extra company
    janela->dbeEmpresa->appendPlainText(QString());
    EXPECT_EQ(janela->dbeEmpresa->toPlainText(),
              QStringLiteral("%1\n%2\n").arg(c->empresa).arg(outra));
    EXPECT_FALSE(janela->verifica_empresa_alterada());
}

// F3 in a code edit opens its lookup; the chosen code is written into the edit and checked.
TEST_F(ResumoJanelaTest, F3AbrePesquisaDaEquipe)
{
    qint64 codigo = 0;
    // Returns the team's key and writes its code through the pointer. The lookup and the edit work
    // with the code, so the checks below use codigo and not equipe.
    const qint64 equipe = c->equipe(Value(), &codigo);
    c->equipeUsuario(c->usuario, equipe);
    abre();
    F_PesquisaGlobal5 = erp::ui::create<TF_PesquisaGlobal5>(nullptr);
    std::unique_ptr<TF_PesquisaGlobal5> pesquisa(F_PesquisaGlobal5);
    m_dialogs.onModal(QStringLiteral("F_PesquisaGlobal5"), [&](QWidget *w) {
        auto *p = qobject_cast<TF_PesquisaGlobal5 *>(w);
        EXPECT_TRUE(p->Query->locate(QStringLiteral("Equipe Venda"), {Value(codigo)}));
        return erp::ui::Result::Ok;
    });
    janela->setActiveControl(janela->NumEdit6);
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    // sendEvent delivers the key at once and returns after it is handled, so by the next line the
    // scripted dialog has run and the edit is filled.
    QCoreApplication::sendEvent(janela->NumEdit6, &f3);
    F_PesquisaGlobal5 = nullptr;
    EXPECT_EQ(m_dialogs.modalRuns(), QStringList{QStringLiteral("F_PesquisaGlobal5")});
    EXPECT_EQ(janela->NumEdit6->Value(), double(codigo));
    EXPECT_EQ(janela->Label18->text(), QStringLiteral("Equipe %1").arg(codigo));
}

TEST_F(ResumoJanelaTest, CaixasDesmarcadasComListaVaziaEListaComTextoNaoInteiro)
{
    abre();
    // Both boxes are ticked while their lists stay empty. The search is expected to untick them
    // and run without those filters instead of failing.
    janela->CheckBox1->setChecked(true);
    janela->CheckBox3->setChecked(true);
    EXPECT_TRUE(janela->Edit3->isEnabled());
    localiza();
    ASSERT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(janela->CheckBox1->isChecked());
    EXPECT_FALSE(janela->CheckBox3->isChecked());
    EXPECT_FALSE(janela->Edit3->isEnabled());
    // Without a category list the parameter carries 0.
    EXPECT_EQ(janela->Q_Consulta->paramByName(QStringLiteral("CATEGORIA")).value().toInt(), 0);
    EXPECT_TRUE(janela->Q_Consulta->isActive());

    // A category list with an element that is not a whole number: a conversion error, no statement.
    janela->Q_Consulta->close();
    janela->CheckBox1->setChecked(true);
    // The first element is a valid code, so the check has to go on to the second, "1) OR (1=1",
    // which is no integer.
    janela->Edit3->setText(QStringLiteral("%1,1) OR (1=1").arg(c->categoriaVenda));
    localiza();
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros[0].contains(QStringLiteral("não é um valor inteiro válido")))
        << erros[0].toStdString();
    EXPECT_FALSE(janela->Q_Consulta->isActive());

    // Without this the recorded conversion error would make the check after the valid search fail.
    erros.clear();
    janela->Edit3->setText(QString::number(c->categoriaVenda));
    localiza();
    ASSERT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(janela->Q_Consulta->recordCount(), 1);
    // The codes are written into the statement itself and not bound as a parameter, so the text is
    // where they can be checked. The match is exact, down to the blank before the last
    // parenthesis.
    EXPECT_TRUE(janela->Q_Consulta->sqlText().contains(
        QStringLiteral("AND (P.SEQUENCIAL_CATEGORIA_PEDIDO IN (%1) )").arg(c->categoriaVenda)));
}

TEST_F(ResumoJanelaTest, CaixasDeListaSeAlternam)
{
    abre();
    janela->CheckBox2->setChecked(true);
    EXPECT_TRUE(janela->Edit2->isEnabled());
    EXPECT_TRUE(janela->SpeedButton4->isEnabled());
    janela->Edit2->setText(QStringLiteral("1,2"));
    // CheckBox2 and CheckBox3 share Edit2. Ticking one unticks the other and empties the text,
    // since the codes were entered for the other kind of list, but the edit stays enabled because
    // a box is still ticked.
    janela->CheckBox3->setChecked(true);
    EXPECT_FALSE(janela->CheckBox2->isChecked());
    EXPECT_TRUE(janela->Edit2->isEnabled());
    EXPECT_TRUE(janela->Edit2->text().isEmpty());
    // With neither box ticked the shared edit and its button are disabled again.
    janela->CheckBox3->setChecked(false);
    EXPECT_FALSE(janela->Edit2->isEnabled());
    EXPECT_FALSE(janela->SpeedButton4->isEnabled());

    janela->CheckBox1->setChecked(true);
    janela->Edit3->setText(QStringLiteral("7"));
    // Another operation kind offers other categories, so the codes already entered are dropped.
    // The click goes through the radio button itself, as a user's would.
    janela->cxRadioGroup1->item(2)->click();
    EXPECT_TRUE(janela->Edit3->text().isEmpty());
}

TEST_F(ResumoJanelaTest, ChecagensDeSaidaDeAgenteEClienteERegiao)
{
    // An agent with commission type O: while it is chosen, the agreement box must be off and
    // locked.
    const qint64 over = c->representante(c->tipoComissao(QStringLiteral("O")));
    // Ties both agents to the default region; $1 is used in both rows, so three parameters are
    // enough for the two inserts.
    c->sql(QStringLiteral("INSERT INTO nuvra_fin.regiao_representante (sequencial_regiao_venda, "
                          "codigo_representante) VALUES ($1, $2), ($1, $3)"),
           {c->regiaoPadrao, over, c->representantePadrao});
    c->sql(QStringLiteral("INSERT INTO nuvra_fin.cliente_representante (codigo_cliente, "
                          "codigo_representante) VALUES ($1, $2)"),
           {c->clientePadrao, c->representantePadrao});
    const QString cgc = c->sql(QStringLiteral(
                                   "SELECT cgc FROM nuvra_fin.cliente WHERE codigo_cliente = $1"),
                               {c->clientePadrao})
                            .toString();
    const QString nomeRegiao = c->sql(QStringLiteral("SELECT nome FROM nuvra_fin.regiao_venda "
                                                     "WHERE sequencial_regiao_venda = $1"),
                                      {c->regiaoPadrao})
                                   .toString();
    const qint64 desconhecida = c->chave();
    const QString razaoAgente = c->sql(QStringLiteral(
                                           "SELECT razao_social FROM nuvra_fin.representante "
                                           "WHERE codigo_representante = $1"),
                                       {c->representantePadrao})
                                    .toString();
    // Keys without rows, one for the agent case and one for the client case further down.
    const qint64 desconhecidos[] = {c->chave(), c->chave()};
    abre();

    janela->NumEdit1->setValue(double(c->regiaoPadrao));
    janela->NumEdit1Exit();
    EXPECT_EQ(janela->Label5->text(), nomeRegiao);
    // An unknown region just empties the label, with no message and no veto, unlike the agent and
    // client edits below.
    janela->NumEdit1->setValue(double(desconhecida));
    janela->NumEdit1Exit();
    EXPECT_TRUE(janela->Label5->text().isEmpty());
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    janela->NumEdit1->setValue(0);
    janela->NumEdit1Exit();
    // The label opens as "<Todas>", but leaving the edit at zero writes "Todas" without the
    // brackets.
    EXPECT_EQ(janela->Label5->text(), QStringLiteral("Todas"));

    janela->cbxDescontarAcordo->setChecked(true);
    janela->NumEdit2->setValue(double(over));
    janela->NumEdit2Exit();
    // The box was ticked just before, so this shows that the exit handler clears it as well as
    // locking it.
    EXPECT_FALSE(janela->cbxDescontarAcordo->isChecked());
    EXPECT_FALSE(janela->cbxDescontarAcordo->isEnabled());
    janela->NumEdit2->setValue(double(c->representantePadrao));
    janela->NumEdit2Exit();
    // An agent of the default kind unlocks the box again, so the lock follows the current agent
    // and does not stick.
    EXPECT_TRUE(janela->cbxDescontarAcordo->isEnabled());
    EXPECT_EQ(janela->Label6->text(), razaoAgente);

    janela->NumEdit3->setValue(double(c->clientePadrao));
    janela->NumEdit3Exit();
    // Leaving the client edit also stores the client's registration number in the window, not just
    // on screen.
    EXPECT_EQ(janela->cgc_cliente, cgc);

    struct Caso
    {
        const char *nome;
        // Pointers to the edit and to its exit handler, so one loop can fill and leave a different
        // edit in each case.
        TNumEdit *TF_ResumoVendasLinhaProduto::*edicao;
        void (TF_ResumoVendasLinhaProduto::*saida)();
        QString mensagem;
        Icon icone;
    };
    const Caso casos[] = {
        {"agente",
         &TF_ResumoVendasLinhaProduto::NumEdit2,
         &TF_ResumoVendasLinhaProduto::NumEdit2Exit,
         QStringLiteral("Representante inexistente para esta Região de Venda!"),
         Icon::Information},
        {"cliente",
         &TF_ResumoVendasLinhaProduto::NumEdit3,
         &TF_ResumoVendasLinhaProduto::NumEdit3Exit,
         QStringLiteral("Cliente inexistente para esta Região de Venda e para este Representante!"),
         Icon::Error},
    };
    for (size_t i = 0; i < std::size(casos); ++i) {
        const Caso &k = casos[i];
        SCOPED_TRACE(k.nome);
        m_dialogs.clearRecords();
        ((*janela).*(k.edicao))->setValue(double(desconhecidos[i]));
        // The handler is called directly, so its Abort reaches the test. It is thrown after the
        // message is shown, which is why the message can be checked next.
        EXPECT_THROW(((*janela).*(k.saida))(), erp::Abort);
        ASSERT_EQ(m_dialogs.messages().size(), 1);
        EXPECT_EQ(m_dialogs.lastMessage().text, k.mensagem);
        EXPECT_EQ(m_dialogs.lastMessage().icon, k.icone);
    }
    // the exit check of the focused edit runs first and stops the search
    janela->setActiveControl(janela->NumEdit3);
    localiza();
    EXPECT_FALSE(janela->Q_Consulta->isActive());
    // Through a click the same Abort ends quietly: the search stops, but no error is recorded.
    EXPECT_TRUE(erros.isEmpty());
}

// A lookup button focuses its own edit first: the edit left runs its exit check, and a veto stops
// the lookup before it opens, so the agent's label and the agreement box never go stale.
TEST_F(ResumoJanelaTest, BotaoDePesquisaChecaASaidaDaEdicaoDeixada)
{
    const qint64 over = c->representante(c->tipoComissao(QStringLiteral("O")));
    c->sql(QStringLiteral("INSERT INTO nuvra_fin.regiao_representante (sequencial_regiao_venda, "
                          "codigo_representante) VALUES ($1, $2)"),
           {c->regiaoPadrao, over});
    const qint64 desconhecido = c->chave();
    abre();
    janela->NumEdit2->setValue(double(over));
    janela->NumEdit2Exit();
    // Starting point for the veto: a valid agent is in place and has locked the box.
    ASSERT_FALSE(janela->cbxDescontarAcordo->isEnabled());
    const QString rotulo = janela->Label6->text();

    // Focus first, then the value, so the unknown code is still unchecked when the button is
    // pressed.
    janela->setActiveControl(janela->NumEdit2);
    janela->NumEdit2->setValue(double(desconhecido));
    F_PesquisaGlobal5 = erp::ui::create<TF_PesquisaGlobal5>(nullptr);
    std::unique_ptr<TF_PesquisaGlobal5> pesquisa(F_PesquisaGlobal5);
    // The lookup form exists and has a scripted answer, so if it stays unopened that is due to the
    // veto and not to a form that could not open.
    bool abriu = false;
    m_dialogs.onModal(QStringLiteral("F_PesquisaGlobal5"), [&](QWidget *) {
        abriu = true;
        return erp::ui::Result::Cancel;
    });
    m_dialogs.clearRecords();
    // A real click instead of a call to the handler, so the Abort from the exit check ends inside
    // the click and does not reach the test.
    janela->SpeedButton5->click();
    F_PesquisaGlobal5 = nullptr;
    EXPECT_FALSE(abriu);
    ASSERT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_EQ(m_dialogs.lastMessage().text,
              QStringLiteral("Representante inexistente para esta Região de Venda!"));
    // The vetoed edit keeps the focus, so the user can correct the code.
    EXPECT_EQ(janela->activeControl(), janela->NumEdit2);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ResumoJanelaTest, EscolhaDeLinhasCategoriasEGrupos)
{
    const qint64 remessa = c->categoria(QStringLiteral("R"));
    const qint64 bonificacao = c->categoria(QStringLiteral("B"));
    const qint64 g1 = c->grupo(QStringLiteral("Grupo A"));
    const qint64 g2 = c->grupo(QStringLiteral("Grupo B"));
    const qint64 g3 = c->grupo(QStringLiteral("Grupo C"));
    const qint64 outra = c->chave();
    // This line gets outra as its code. By name "AAA primeira" comes before "Bovinos", but by code
    // it is expected after it, so the order written to Edit2 shows which sorting was used.
    c->linha(QStringLiteral("AAA primeira"), outra);
    const qint64 codigoLinha = c->sql(QStringLiteral("SELECT codigo_linha FROM nuvra_ven.linha "
                                                     "WHERE sequencial_linha = $1"),
                                      {linha})
                                   .toInt();
    abre();

    // Picks the rows whose first column holds `codigos`, in the given order, then "&Ok".
    const auto escolhe = [](QList<qint64> codigos) {
        return [codigos](QWidget *w) {
            auto *p = qobject_cast<TF_ResumoVendasLinhaProdutoConsultaLinha *>(w);
            for (qint64 codigo : codigos) {
                for (int r = 0; r < p->Q_Linha->recordCount(); ++r) {
                    // Reads the code through the field of the first grid column, so the same
                    // helper serves lines, categories and groups, whose queries differ.
                    if (p->Q_Linha->valueAt(r, p->DBGrid1->column(0)->field()->index()).toInt()
                        == codigo)
                        p->DBGrid1->selectionModel()->select(p->DBGrid1->model()->index(r, 0),
                                                             QItemSelectionModel::Select
                                                                 | QItemSelectionModel::Rows);
                }
            }
            // The click decides the outcome, and the None returned below adds nothing to it: the
            // "&Sair" answer at the end of the test returns None too, yet leaves the edit
            // unchanged.
            p->SpeedButton2->Click();
            return erp::ui::Result::None;
        };
    };
    const QString nome = QStringLiteral("F_ResumoVendasLinhaProdutoConsultaLinha");

    // lines, chosen out of order, come out in the list's order (by code after a title click)
    m_dialogs.onModal(nome, [&](QWidget *w) {
        auto *p = qobject_cast<TF_ResumoVendasLinhaProdutoConsultaLinha *>(w);
        EXPECT_EQ(p->caption(), QStringLiteral("Resumo Vendas Linha Produto Consulta Linha"));
        EXPECT_EQ(p->DBGrid1->column(0)->caption(), QStringLiteral("Código Linha"));
        p->CliqueTitulo(p->DBGrid1->column(0));
        return escolhe({outra, codigoLinha})(w);
    });
    janela->SpeedButton4Click();
    EXPECT_EQ(janela->Edit2->text(), QStringLiteral("%1,%2").arg(codigoLinha).arg(outra));
    // The dialog's global is back to null after the handler, so the next lookup starts without an
    // old dialog.
    EXPECT_EQ(F_ResumoVendasLinhaProdutoConsultaLinha, nullptr);

    // categories of the chosen operation kind only
    janela->cxRadioGroup1->setItemIndex(1);
    janela->CheckBox1->setChecked(true);
    m_dialogs.onModal(nome, [&](QWidget *w) {
        auto *p = qobject_cast<TF_ResumoVendasLinhaProdutoConsultaLinha *>(w);
        EXPECT_EQ(p->DBGrid1->column(0)->caption(), QStringLiteral("Código Categoria"));
        // The third column is part of the grid but hidden from the user.
        EXPECT_FALSE(p->DBGrid1->column(2)->isVisible());
        QList<qint64> listadas;
        for (int r = 0; r < p->Q_Linha->recordCount(); ++r)
            listadas << p->Q_Linha->valueAt(r, p->DBGrid1->column(0)->field()->index()).toInt();
        // Under operation kind 1 the sales category and the one made with "R" are offered, and the
        // one made with "B" is not.
        EXPECT_TRUE(listadas.contains(c->categoriaVenda));
        EXPECT_TRUE(listadas.contains(remessa));
        EXPECT_FALSE(listadas.contains(bonificacao));
        return escolhe({remessa, c->categoriaVenda})(w);
    });
    janela->SpeedButton3Click();
    // Split and compared by content, since the order of the two categories is not part of the
    // check.
    const QStringList escolhidas = janela->Edit3->text().split(QLatin1Char(','));
    EXPECT_EQ(escolhidas.size(), 2);
    EXPECT_TRUE(escolhidas.contains(QString::number(remessa)));

    // sales groups: those of the last search are left out, and the choice replaces the memo
    janela->dbeGrupoVenda->setPlainText(QStringLiteral("%1\n%2").arg(g1).arg(g2));
    // The search stores g1 and g2 as the current groups, and the dialog then leaves those out.
    localiza();
    ASSERT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    m_dialogs.onModal(nome, [&](QWidget *w) {
        auto *p = qobject_cast<TF_ResumoVendasLinhaProdutoConsultaLinha *>(w);
        EXPECT_EQ(p->DBGrid1->column(0)->caption(), QStringLiteral("Código Grupo"));
        QList<qint64> listados;
        for (int r = 0; r < p->Q_Linha->recordCount(); ++r)
            listados << p->Q_Linha->valueAt(r, p->DBGrid1->column(0)->field()->index()).toInt();
        EXPECT_FALSE(listados.contains(g1));
        EXPECT_FALSE(listados.contains(g2));
        EXPECT_TRUE(listados.contains(g3));
        return escolhe({g3})(w);
    });
    janela->SpeedButton8Click();
    EXPECT_EQ(janela->dbeGrupoVenda->toPlainText(), QString::number(g3));

    // nothing chosen: the list field is emptied; leaving with "&Sair" changes nothing
    m_dialogs.onModal(nome, escolhe({}));
    janela->SpeedButton4Click();
    EXPECT_TRUE(janela->Edit2->text().isEmpty());
    // A value the dialog would not produce here, so an edit left alone can be told from one that
    // was emptied as above.
    janela->Edit2->setText(QStringLiteral("5"));
    m_dialogs.onModal(nome, [](QWidget *w) {
        qobject_cast<TF_ResumoVendasLinhaProdutoConsultaLinha *>(w)->B_Sair->Click();
        return erp::ui::Result::None;
    });
    janela->SpeedButton4Click();
    EXPECT_EQ(janela->Edit2->text(), QStringLiteral("5"));
}

} // namespace
