/*
 * Lists the orders of the product selected in the product drill-down and opens a chosen one in the
 * order entry windows. Showing the window copies the filters into labels, binds them together with
 * the product to Q_Pedidos and opens it at once. Opening an order creates the order list, narrows
 * it to that single order, clicks its edit button, then deletes the windows and restores the
 * shared IN-list. The summary and the product drill-down must both stay alive with their queries
 * open, since their current rows supply the line and the product.
 */
#include "U_ResumoVendasLinhaProdutoDetalhePedido.h"

#include "forms/RadioGroup.h"
#include "ResumoVendasDetalheSql.h"
#include "ResumoVendasJanela.h"
#include "ResumoVendasSql.h"
#include "U_Datamodule_Library.h"
#include "U_ResumoVendasLinhaProduto.h"
#include "U_ResumoVendasLinhaProdutoDetalhe.h"
#include "core/Format.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/NumEdit.h"
#include "frame/Rotinas.h"
#include "orders/U_DigitacaoPedido.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"
#include "ui/Grid.h"
#include "ui/Handlers.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <vector>

using erp::Value;
using erp::db::Query;

TF_ResumoVendasLinhaProdutoDetalhePedido *F_ResumoVendasLinhaProdutoDetalhePedido = nullptr;

TF_ResumoVendasLinhaProdutoDetalhePedido::TF_ResumoVendasLinhaProdutoDetalhePedido(QObject *owner)
    : TF_Consult_Form5(owner)
    , Panel1(new QFrame(this))
    , Relatorio(QStringLiteral("Resumo de Vendas por Linha de Produto - Pedidos"),
                false,
                QStringLiteral("lbProduto"),
                {{"Data", "DATA_EMISSAO", "dd/mm/yyyy", 58, Qt::AlignLeft},
                 {"Agente", "CODIGO_REPRESENTANTE", "0", 62},
                 {"Razão Social", "REPRESENTANTE", "", 130},
                 {"Cliente", "CODIGO_CLIENTE", "0", 62},
                 {"Razão Social", "CLIENTE", "", 130},
                 {"Peso", "PESO", "#,##0.00", 60},
                 {"Valor Méd", "VALOR_MEDIO", "#,##0.00", 60},
                 {"Valor Total", "VALOR_TOTAL", "#,##0.00", 70},
                 {"Prazo Md.", "PRAZO_MEDIO", "#,##0.00", 56}},
                RelatorioResumoVendas::Rodape::Sistemas)
{
    setName(QStringLiteral("F_ResumoVendasLinhaProdutoDetalhePedido"));
    setCaption(QStringLiteral("Detalhe do Resumo de Vendas Linha Produto  - Pedidos"));
    // There is nothing to search for here: the filters are fixed by the windows beneath, and
    // FormShow runs the query itself.
    B_Localiza->hide();
    b_detalhe->OnClick = [this] { b_detalheClick(); };

    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    // Cliente is the inherited layout, not a customer. The filter panel goes in first and
    // criaGrade adds the grid after it with stretch 1, so the grid sits after the panel and takes
    // the spare space.
    Cliente->addWidget(Panel1);
    PainelFiltros cabecalho(Panel1);
    Label17 = cabecalho.Filtro(QStringLiteral("Empresa"), QStringLiteral("Label17"));
    Label7 = cabecalho.Filtro(QStringLiteral("Período"), QStringLiteral("Label7"));
    Label8 = cabecalho.Filtro(QStringLiteral("Grupo de Venda"), QStringLiteral("Label8"));
    Label9 = cabecalho.Filtro(QStringLiteral("Região de Venda"), QStringLiteral("Label9"));
    Label10 = cabecalho.Filtro(QStringLiteral("Equipe Venda"), QStringLiteral("Label10"));
    Label12 = cabecalho.Filtro(QStringLiteral("Agente"), QStringLiteral("Label12"));
    Label14 = cabecalho.Filtro(QStringLiteral("Cliente"), QStringLiteral("Label14"));
    Label16 = cabecalho.Filtro(QStringLiteral("Produto"), QStringLiteral("Label16"));

    Q_Pedidos = new Query(&DataBase(), this);
    Q_Pedidos->setObjectName(QStringLiteral("Q_Pedidos"));
    Q_Pedidos->setSql(TextoPedidosProduto());
    Q_Pedidos->afterOpen = [this](Query &) { Q_PedidosAfterOpen(); };
    // Has to follow the creation of Q_Pedidos, which the new grid is attached to.
    criaGrade();

    m_operacao.Cria(Relatorio, 6);
    // Counted from zero in the report's column list, 5 is Peso and 7 is Valor Total; both numbers
    // must follow if columns are added or moved.
    Relatorio.Total({}, QStringLiteral("SomaPeso"), 5);
    Relatorio.Total({}, QStringLiteral("SomaValorTotal"), 7);
    Relatorio.RB_Relatorio.pageHeader().beforePrint = [this] { ppHeaderBand1BeforePrint(); };

    // The base window's show step runs first and needs its qualified name, because FormShow of
    // this class hides it.
    onShow = [this] {
        TF_Single_Form5::FormShow();
        FormShow();
    };
    b_imprime->OnClick = [this] { b_imprimeClick(); };
    erp::ui::bind(DBGrid1,
                  &erp::ui::Grid::dblClick,
                  this,
                  &TF_ResumoVendasLinhaProdutoDetalhePedido::DBGrid1DblClick);
    // Sorting by title is left to the inherited handler, while the double click has its own.
    erp::ui::bind(DBGrid1, &erp::ui::Grid::titleClicked, this, &TF_Consult_Form5::CliqueTitulo);
}

TF_ResumoVendasLinhaProdutoDetalhePedido::~TF_ResumoVendasLinhaProdutoDetalhePedido() = default;

void TF_ResumoVendasLinhaProdutoDetalhePedido::criaGrade()
{
    DBGrid1 = new erp::ui::Grid(this, erp::ui::Grid::Kind::DbGrid);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    Cliente->addWidget(DBGrid1, 1);
    struct Coluna
    {
        const char *campo;
        const char *titulo;
        int largura;
    };
    const Coluna colunas[] = {
        {"DATA_EMISSAO", "Data", 68},
        {"NUMERO_PEDIDO", "Número", 54},
        {"CODIGO_REPRESENTANTE", "Agente", 51},
        {"REPRESENTANTE", "Razão Social", 212},
        {"CODIGO_CLIENTE", "Cliente", 47},
        {"CLIENTE", "Razão Social", 217},
        {"PESO", "Peso", 48},
        {"VALOR", "Valor Unitário", 69},
        {"VALOR_MEDIO", "Valor Méd.", -1},
        {"VALOR_TOTAL", "Valor Total", 67},
        {"PRAZO_MEDIO", "Prazo Md.", 51},
    };
    // Field names are plain ASCII, but the titles contain accents and must be decoded as UTF-8.
    for (const Coluna &c : colunas)
        DBGrid1->addColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo), c.largura);
    DBGrid1->columnByField(QStringLiteral("PRAZO_MEDIO"))
        ->setHeaderAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    DBGrid1->setDataSet(Q_Pedidos);
}

void TF_ResumoVendasLinhaProdutoDetalhePedido::FormShow()
{
    const TF_ResumoVendasLinhaProduto &r = *F_ResumoVendasLinhaProduto;
    // A reference to the other window's live dataset, so its current row decides which product is
    // shown.
    Query &produto = *F_ResumoVendasLinhaProdutoDetalhe->Q_Produto;
    CopiaFiltrosResumo({.empresas = Label17,
                        .periodo = Label7,
                        .gruposVenda = Label8,
                        .regiao = Label9,
                        .equipe = Label10,
                        .agente = Label12,
                        .cliente = Label14});
    // Code and name are joined as "code - name", and the print-out header reuses this text for its
    // last line.
    Label16->setText(
        erp::floatToStr(produto.fieldByName(QStringLiteral("CODIGO_PRODUTO")).asFloat())
        + QStringLiteral(" - ") + produto.fieldByName(QStringLiteral("NOME")).asString());

    Q_Pedidos->close();
    AplicaFiltrosResumo(*Q_Pedidos, r.Q_Consulta->paramByName(QStringLiteral("CATEGORIA")).value());
    // The parameter named CODIGO_PRODUTO is given SEQUENCIAL_PRODUTO, whereas the label above
    // shows the field CODIGO_PRODUTO. The two are separate fields and cannot be swapped.
    Q_Pedidos->setParam(QStringLiteral("CODIGO_PRODUTO"),
                        Value(produto.fieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).asFloat()));
    AbreComAjustes(*Q_Pedidos);
}

void TF_ResumoVendasLinhaProdutoDetalhePedido::Q_PedidosAfterOpen()
{
    // Amounts get two decimals, weight and average term one. Setting the formats after each
    // opening leaves the values themselves unrounded.
    for (const char *campo : {"VALOR", "VALOR_TOTAL"})
        Q_Pedidos->fieldByName(QString::fromLatin1(campo))
            .setDisplayFormat(QStringLiteral("##,###,##0.00"));
    for (const char *campo : {"PESO", "PRAZO_MEDIO"})
        Q_Pedidos->fieldByName(QString::fromLatin1(campo))
            .setDisplayFormat(QStringLiteral("##,###,##0.0"));
}

void TF_ResumoVendasLinhaProdutoDetalhePedido::b_detalheClick()
{
    const TF_ResumoVendasLinhaProduto &r = *F_ResumoVendasLinhaProduto;
    const Value empresa = Q_Pedidos->fieldByName(QStringLiteral("codigo_empresa")).value();
    const Value pedido = Q_Pedidos->fieldByName(QStringLiteral("sequencial_pedido")).value();
    const QDateTime emissao = Q_Pedidos->fieldByName(QStringLiteral("data_emissao")).asDateTime();
    // The time of day is dropped, so an order issued at 14:30 is looked up by its date at
    // midnight. A missing date becomes an empty value instead of an invalid one.
    const Value dia = emissao.isValid() ? Value(QDateTime(emissao.date(), QTime())) : Value();
    // The list keeps its orders under IN-list key 2, where the summary keeps its companies: they
    // are put back after the hand-off, so that the drill-downs still open show the same companies
    // when they read again (a title-click sort).
    std::vector<Value> empresas;
    {
        // Read before the order list is created, because the list reuses the same key. The inner
        // block ends the query before the hand-off starts.
        Query q(&DataBase());
        q.setSql({QStringLiteral("SELECT NUMERO FROM NUVRA.CLAUSULA_IN WHERE CHAVE = 2")});
        q.open();
        for (int i = 0; i < q.recordCount(); ++i)
            empresas.push_back(q.valueAt(i, 0));
    }
    // The list and the order window live for this hand-off only, whatever way it ends.
    auto libera = [&empresas] {
        // The order window goes before the list, and both globals are reset so that no later code
        // finds a deleted window. Deleting a null pointer does nothing, so this also works when
        // the order window was never created.
        delete F_DigitacaoPedidoDetalhe;
        F_DigitacaoPedidoDetalhe = nullptr;
        delete F_DigitacaoPedido;
        F_DigitacaoPedido = nullptr;
        // Emptied first, so that the list's orders do not mix with the companies. If companies 1
        // and 4 were saved, the key holds exactly 1 and 4 again afterwards.
        LimpaClausulaIn(2);
        for (const Value &empresa : empresas)
            InsereClausulaIn(2, empresa);
    };
    F_DigitacaoPedido = erp::ui::create<TF_DigitacaoPedido>(this);
    try {
        TF_DigitacaoPedido &lista = *F_DigitacaoPedido;
        lista.origem = QStringLiteral("CO");
        lista.MainTable->close();
        // The two conditions bring in :DATA and :SEQUENCIAL_PEDIDO, so both markers must be
        // replaced before the parameters are set and the table is opened.
        SubstituiMarcadorSQL(*lista.MainTable,
                             QStringLiteral("/*FILTRO_DATA*/"),
                             QStringLiteral(" AND PEDIDO.DATA_EMISSAO = :DATA "));
        SubstituiMarcadorSQL(*lista.MainTable,
                             QStringLiteral("/*FILTRO_PEDIDO*/"),
                             QStringLiteral(" AND PEDIDO.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO "));
        // Both date parameters get the same day, while region and team repeat the summary's
        // filters. Company and order number come from the selected row.
        const std::pair<const char *, Value> parametros[] = {
            {"SOMENTE_AGUARDANDO_LIBERACAO", Value(0)},
            {"REGIAO_VENDA", Value(r.NumEdit1->Value())},
            {"CODIGO_EQUIPE_VENDA", Value(r.NumEdit6->Value())},
            {"CONSULTA", Value(0)},
            {"CODIGO_EMPRESA", empresa},
            {"SEQUENCIAL_PEDIDO", pedido},
            {"DATA", dia},
            {"DATA_FINAL", dia},
        };
        for (const auto &[nome, valor] : parametros)
            lista.MainTable->setParam(QString::fromUtf8(nome), valor);
        lista.MainTable->open();
        // When no order matches these conditions, the method cleans up and returns without a
        // message or an order window.
        if (lista.MainTable->isEmpty()) {
            libera();
            return;
        }
        // Reopened for the order's own company, which need not be the one the list started with.
        lista.Q_Parametros->close();
        lista.Q_Parametros->setParam(QStringLiteral("codigo_empresa"), empresa);
        lista.Q_Parametros->open();
        // The order window shows the order's company and reads its price tables.
        lista.SelecionaEmpresa(empresa);
        // Whatever this click starts must be finished when it returns, because libera deletes both
        // windows right after it.
        lista.B_Altera->Click();
    } catch (...) {
        // The companies are restored on failure as well, and the bare throw passes the original
        // exception on unchanged.
        libera();
        throw;
    }
    libera();
}

void TF_ResumoVendasLinhaProdutoDetalhePedido::DBGrid1DblClick()
{
    // A double click does nothing while the button is disabled, so it cannot get round that state.
    if (b_detalhe->isEnabled())
        b_detalhe->Click();
}

void TF_ResumoVendasLinhaProdutoDetalhePedido::b_imprimeClick()
{
    VisualizaRelatorio(this, Relatorio.RB_Relatorio, *Q_Pedidos);
}

void TF_ResumoVendasLinhaProdutoDetalhePedido::ppHeaderBand1BeforePrint()
{
    // The labels follow the helper's heading order: sales group, region, team, agent, client. They
    // were filled in FormShow, so the page header repeats what this window displays.
    CabecalhoRelatorioDetalhe(Relatorio,
                              m_operacao,
                              {Label8, Label9, Label10, Label12, Label14},
                              QStringLiteral("Produto: ") + Label16->text());
}
