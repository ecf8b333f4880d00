/*
 * Lists the cut quantities of the customer's order items, pending and discarded, and lets the user
 * discard ticked cuts or reclaim them into the order open in the order window. Ticks live in the
 * FLAG field of Q_Pendentes; ListaSelecionados copies the ticked item keys into NUVRA.CLAUSULA_IN
 * under key 19, and both the discard and the reclaim work from that list, so it has to run before
 * them. The reclaim reads the listed rows again under lock, because stock and cuts may have
 * changed since the grid was filled.
 */
#include "orders/U_DigitacaoPedidoListaCortesProdutos.h"

#include "core/Value.h"
#include "db/Database.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/PedidoSql.h"
#include "orders/TravaPedido.h"
#include "orders/U_DigitacaoPedidoCorteProduto.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"
#include "ui/Handlers.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using erp::Value;
using erp::db::Query;
using erp::forms::MenuItem;
using erp::forms::SpeedButton;
using erp::ui::Icon;
using erp::ui::Result;

TF_DigitacaoPedidoListaCortesProdutos *F_DigitacaoPedidoListaCortesProdutos = nullptr;

namespace {

// The number is also written out as 19 in the SQL of TextoCortes and btnDescartarClick, so a
// change here has to be made there too.
constexpr int ChaveCortes = 19;

// Recuperacao selects the same columns as Pendentes, narrowed to the listed keys and locked for
// the reclaim.
enum class Lista { Pendentes, Descartados, Recuperacao };

// The cut rows of the customer's items. The quantities are the part of the cut still open (cut
// less reclaimed), in whole units and in kg; an item without an average weight converts to 0.
QStringList TextoCortes(Lista lista)
{
    // True for the reclaim read too, so Pendentes and Recuperacao share the stock columns and the
    // pending conditions and differ only in the endings added by the switch.
    const bool pendentes = lista != Lista::Descartados;
    // ABERTO is in the item's own unit: kg for type P, units for type U. For type U with 10 open
    // and 2.5 kg on average, QTDE_CORTE is 10 and PESO_CORTE 25. For type P with 12 kg open and 5
    // kg on average, 12 / 5 + 0.499 = 2.899 rounds to 3, so a started unit counts whole, while 10
    // kg gives 2.499 and stays 2. NULLIF avoids a division by zero. A 0 in CODIGO_CLIENTE or
    // LISTA_PEDIDOS switches that filter off.
    QString texto = QStringLiteral(R"(
SELECT /*PRG #8959*/ 0 AS FLAG, PR.CODIGO_PRODUTO, PR.DESCRICAO AS DESCRICAO_PRODUTO,
       PR.CODIGO_UNIDADE_MEDIDA AS UNIDADE_MEDIDA_PRODUTO, P.NUMERO_PEDIDO, C.QTDE_CORTE,
       C.PESO_CORTE, CASE WHEN IT.TIPO_UNIDADE_MEDIDA = 'P' THEN 'KG' ELSE 'UN' END
           AS CODIGO_UNIDADE_MEDIDO,
       IT.VALOR_UNITARIO, %1
       IT.DATA_CORTE, IT.USUARIO_CORTE, IT.JUSTIFICATIVA_CORTE, IT.DATA_DESCARTE,
       IT.USUARIO_DESCARTE, IT.SEQUENCIAL_ITEM_PEDIDO, IT.SEQUENCIAL_PRODUTO,
       IT.TIPO_UNIDADE_MEDIDA, IT.PESO_MEDIO, A.ABERTO
  FROM NUVRA_VEN.ITEM_PEDIDO IT
  JOIN NUVRA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = IT.SEQUENCIAL_PEDIDO
  JOIN NUVRA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = IT.SEQUENCIAL_PRODUTO
 CROSS JOIN LATERAL (
       SELECT COALESCE(IT.QUANTIDADE_CORTE, 0) - COALESCE(IT.QUANTIDADE_RESGATADA, 0) AS ABERTO) A
 CROSS JOIN LATERAL (
       SELECT CASE WHEN IT.TIPO_UNIDADE_MEDIDA = 'P' THEN A.ABERTO
                   ELSE ROUND(A.ABERTO * COALESCE(IT.PESO_MEDIO, 0), 3) END AS PESO_CORTE,
              CASE WHEN IT.TIPO_UNIDADE_MEDIDA = 'U' THEN A.ABERTO
                   ELSE COALESCE(ROUND(A.ABERTO / NULLIF(IT.PESO_MEDIO, 0) + 0.499), 0) END
                  AS QTDE_CORTE) C
%2
 WHERE (CAST(:CODIGO_CLIENTE AS numeric) = 0 OR P.CODIGO_CLIENTE = :CODIGO_CLIENTE)
   AND (CAST(:LISTA_PEDIDOS AS numeric) = 0 OR P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO)
%3)");
    // The price applies to the product's own unit: a cut of 3 units or 12.5 kg at 4.50 totals
    // 56.25 when the product is kept in KG and 13.50 otherwise.
    const QString disponivel = QStringLiteral(
        "S.QTDE_DISPONIVEL_PRODUCAO AS DISPONIVEL_CAIXA, S.PESO_DISPONIVEL_PRODUCAO AS "
        "DISPONIVEL_PESO,\n       ROUND(CASE WHEN PR.CODIGO_UNIDADE_MEDIDA = 'KG' THEN "
        "C.PESO_CORTE "
        "ELSE C.QTDE_CORTE END\n             * IT.VALOR_UNITARIO, 2) AS VALOR_TOTAL_ITEM,");
    // Stock is asked for the company of the order that was cut, as of now. The join is an inner
    // one, so a cut whose product gets no row from the function is left out of the list
    // altogether.
    const QString estoque = QStringLiteral(
        "  JOIN LATERAL NUVRA_MAT.PKG_SALDO_ESTOQUE__PPL_SALDO_DISPONIVEL(\n"
        "       P.CODIGO_EMPRESA, 0, PR.CODIGO_MATERIAL, LOCALTIMESTAMP(0)) S\n"
        "    ON S.SEQUENCIAL_PRODUTO = IT.SEQUENCIAL_PRODUTO");
    QString filtro;
    // Pending means something is still open and both discard fields are empty. The discarded list
    // asks for both to be filled, so a cut cannot appear in both lists.
    if (pendentes)
        filtro = QStringLiteral(
            "   AND COALESCE(IT.QUANTIDADE_CORTE, 0) > 0 AND A.ABERTO > 0\n"
            "   AND IT.DATA_DESCARTE IS NULL AND IT.USUARIO_DESCARTE IS NULL\n");
    else
        filtro = QStringLiteral(
            "   AND IT.DATA_DESCARTE IS NOT NULL AND IT.USUARIO_DESCARTE IS NOT NULL\n");
    switch (lista) {
    case Lista::Pendentes:
        filtro += QStringLiteral(
            " ORDER BY PR.CODIGO_PRODUTO, IT.DATA_CORTE, IT.SEQUENCIAL_ITEM_PEDIDO");
        break;
    case Lista::Descartados:
        filtro += QStringLiteral(
            " ORDER BY PR.CODIGO_PRODUTO, IT.DATA_DESCARTE DESC, IT.SEQUENCIAL_ITEM_PEDIDO");
        break;
    case Lista::Recuperacao:
        // The rows as stored now, held until the reclaim ends: a cut reclaimed or discarded by
        // someone else meanwhile is no longer pending and is left alone.
        filtro += QStringLiteral(
            "   AND IT.SEQUENCIAL_ITEM_PEDIDO IN (SELECT CI.NUMERO FROM NUVRA.CLAUSULA_IN CI\n"
            "                                      WHERE CI.CHAVE = 19)\n"
            " ORDER BY PR.CODIGO_PRODUTO, IT.DATA_CORTE\n"
            "   FOR UPDATE OF IT");
        break;
    }
    // For the discarded list the first two slots are empty, so its rows have no stock fields and
    // no VALOR_TOTAL_ITEM; code that reads those needs one of the other two lists.
    return LinhasSql(
        texto.arg(pendentes ? disponivel : QString(), pendentes ? estoque : QString(), filtro));
}

double numero(Query &q, const char *campo)
{
    return q.fieldByName(QString::fromUtf8(campo)).asFloat();
}

// Keeps three decimals, as the SQL does when it converts units to PESO_CORTE: 2 units of 1.2346 kg
// give 2.4692 and become 2.469.
double arredonda3(double v)
{
    return std::round(v * 1000) / 1000;
}

} // namespace

TF_DigitacaoPedidoListaCortesProdutos::TF_DigitacaoPedidoListaCortesProdutos(QObject *owner)
    : TF_Single_Form5(owner)
{
    setName(QStringLiteral("F_DigitacaoPedidoListaCortesProdutos"));
    setCaption(QStringLiteral("Lista de Cortes de Produtos"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    F_DigitacaoPedidoListaCortesProdutos = this;

    Q_Pendentes = new Query(&DataBase(), this);
    Q_Pendentes->setObjectName(QStringLiteral("Q_Pendentes"));
    Q_Pendentes->setSql(TextoCortes(Lista::Pendentes));
    // FLAG is a constant 0 in the select with no table column behind it, so a tick can only be
    // held in memory.
    erp::forms::MantemEmMemoria(*Q_Pendentes, QStringLiteral("UpdQ_Pendentes"));
    // The parameters are set by the query's own hook, so whoever opens it gets the current order
    // and filter without setting them first.
    Q_Pendentes->beforeOpen = [this](Query &) { Q_PendentesBeforeOpen(); };
    Q_Pendentes->afterOpen = [this](Query &) { Q_PendentesAfterOpen(); };
    Q_Descartados = new Query(&DataBase(), this);
    Q_Descartados->setObjectName(QStringLiteral("Q_Descartados"));
    Q_Descartados->setSql(TextoCortes(Lista::Descartados));
    Q_Descartados->beforeOpen = [this](Query &) { Q_DescartadosBeforeOpen(); };
    Q_Descartados->afterOpen = [this](Query &) { Q_DescartadosAfterOpen(); };

    btnRecuperar = new SpeedButton(ToolBar1,
                                   QStringLiteral("btnRecuperar"),
                                   QStringLiteral("&Recuperar"),
                                   QStringLiteral("Recuperar Produto"));
    btnDescartar = new SpeedButton(ToolBar1,
                                   QStringLiteral("btnDescartar"),
                                   QStringLiteral("&Descartar"),
                                   QStringLiteral("Descartar Produto"));
    erp::forms::MoveParaFimDaBarra(B_Sair);
    Recuperar1 = new MenuItem(PopupMenu3,
                              QStringLiteral("Recuperar1"),
                              QStringLiteral("Recuperar "));
    Descartar1 = new MenuItem(PopupMenu3, QStringLiteral("Descartar1"), QStringLiteral("Descartar"));
    btnRecuperar->OnClick = [this] { btnRecuperarClick(); };
    btnDescartar->OnClick = [this] { btnDescartarClick(); };
    // The menu entries go through the buttons, so both ways run one handler with one enabled
    // check.
    Recuperar1->OnClick = [this] { btnRecuperar->Click(); };
    Descartar1->OnClick = [this] { btnDescartar->Click(); };

    rdgTipoFiltro = new QGroupBox(this);
    rdgTipoFiltro->setObjectName(QStringLiteral("rdgTipoFiltro"));
    auto *filtros = new QHBoxLayout(rdgTipoFiltro);
    rdgTipoFiltroTodos = new QRadioButton(QStringLiteral("Todos"), rdgTipoFiltro);
    rdgTipoFiltroTodos->setObjectName(QStringLiteral("rdgTipoFiltroTodos"));
    rdgTipoFiltroMeuPedido = new QRadioButton(QStringLiteral("Meu Pedido"), rdgTipoFiltro);
    rdgTipoFiltroMeuPedido->setObjectName(QStringLiteral("rdgTipoFiltroMeuPedido"));
    rdgTipoFiltroTodos->setChecked(true);
    filtros->addWidget(rdgTipoFiltroTodos);
    filtros->addWidget(rdgTipoFiltroMeuPedido);
    // Qt does not emit clicked for setChecked, so choosing the default above triggers no reload;
    // the lists are first read in FormShow.
    for (QRadioButton *r : {rdgTipoFiltroTodos, rdgTipoFiltroMeuPedido})
        erp::ui::bind(r, &QRadioButton::clicked, this, [this] { rdgTipoFiltroClick(); });
    Cliente->addWidget(rdgTipoFiltro);

    pgCtlListaCortesProdutos = new QTabWidget(this);
    pgCtlListaCortesProdutos->setObjectName(QStringLiteral("pgCtlListaCortesProdutos"));
    tsPendentes = new QWidget;
    tsPendentes->setObjectName(QStringLiteral("tsPendentes"));
    tsDescartados = new QWidget;
    tsDescartados->setObjectName(QStringLiteral("tsDescartados"));
    pgCtlListaCortesProdutos->addTab(tsPendentes, QStringLiteral("Pendentes"));
    pgCtlListaCortesProdutos->addTab(tsDescartados, QStringLiteral("Descartados"));
    Cliente->addWidget(pgCtlListaCortesProdutos, 1);

    using S = erp::ui::SummaryKind;
    struct Coluna
    {
        const char *campo;
        const char *titulo;
        int banda; // -1: none; 0: "Corte"; 1: "Estoque Diponível"
        S rodape;
        bool visivel;
    };
    // Builds both grids from a table of columns. With estoque false there is no stock band and
    // disponivel stays -1, so such a table must not use band 1.
    const auto grade = [](QWidget *pai,
                          const QString &nome,
                          Query *q,
                          std::initializer_list<Coluna> colunas,
                          bool estoque) {
        auto *g = new erp::ui::Grid(pai, erp::ui::Grid::Kind::BandedTableView);
        g->setObjectName(nome);
        g->setDataSet(q);
        g->setReadOnly(true);
        const int corte = g->addBand(QStringLiteral("Corte"));
        const int disponivel = estoque ? g->addBand(QStringLiteral("Estoque Diponível")) : -1;
        for (const Coluna &c : colunas) {
            erp::ui::GridColumn *col = g->addColumn(QString::fromUtf8(c.campo),
                                                    QString::fromUtf8(c.titulo));
            if (c.banda == 0)
                col->setBand(corte);
            else if (c.banda == 1)
                col->setBand(disponivel);
            if (c.rodape != S::None)
                col->setFooterSummary(c.rodape);
            col->setVisible(c.visivel);
        }
        g->setFooterVisible(true);
        return g;
    };
    auto *pendentes = new QHBoxLayout(tsPendentes);
    cxGridPendentes = grade(tsPendentes,
                            QStringLiteral("cxGridPendentes"),
                            Q_Pendentes,
                            {{"FLAG", "...", -1, S::None, true},
                             {"CODIGO_PRODUTO", "Código", -1, S::None, true},
                             {"DESCRICAO_PRODUTO", "Descrição", -1, S::None, true},
                             {"NUMERO_PEDIDO", "Pedido", -1, S::None, true},
                             {"QTDE_CORTE", "Qtde", 0, S::Sum, true},
                             {"PESO_CORTE", "KG", 0, S::Sum, true},
                             {"CODIGO_UNIDADE_MEDIDO", "Unid.", -1, S::None, true},
                             {"VALOR_UNITARIO", "Vlr. Unit.", -1, S::None, true},
                             {"VALOR_TOTAL_ITEM", "Vlr. Total Item", -1, S::None, true},
                             {"DISPONIVEL_CAIXA", "Qtde", 1, S::Sum, true},
                             {"DISPONIVEL_PESO", "KG", 1, S::Sum, true},
                             {"DATA_CORTE", "Data Corte", -1, S::None, true},
                             {"USUARIO_CORTE", "Usuário Corte", -1, S::None, true},
                             {"SEQUENCIAL_ITEM_PEDIDO", "SEQUENCIAL_ITEM_PEDIDO", -1, S::None, false},
                             {"JUSTIFICATIVA_CORTE", "Justificativa Corte", -1, S::None, true}},
                            true);
    // Only the selection may be changed, and it never leaves the cache.
    erp::ui::GridColumn *selecao = cxGridPendentes->columnByField(QStringLiteral("FLAG"));
    selecao->setCheckBox(Value(1), Value(0));
    selecao->setEditing(erp::ui::ColumnEditing::Editable);
    pendentes->addWidget(cxGridPendentes, 1);
    // The three buttons share this panel so that Q_PendentesAfterOpen can switch them on and off
    // with one call.
    pnlSelecao = new QWidget(tsPendentes);
    pnlSelecao->setObjectName(QStringLiteral("pnlSelecao"));
    auto *botoes = new QVBoxLayout(pnlSelecao);
    const auto botao = [&](const QString &nome, const QString &texto) {
        auto *b = new QPushButton(texto, pnlSelecao);
        b->setObjectName(nome);
        botoes->addWidget(b);
        return b;
    };
    btnSelecionarTodos = botao(QStringLiteral("btnSelecionarTodos"),
                               QStringLiteral("Selecionar Todos"));
    btnDesmarcarTodos = botao(QStringLiteral("btnDesmarcarTodos"),
                              QStringLiteral("Desmarcar Todos"));
    btnInverterSelecao = botao(QStringLiteral("btnInverterSelecao"),
                               QStringLiteral("Inverter Seleção"));
    botoes->addStretch(1);
    pendentes->addWidget(pnlSelecao);
    erp::ui::bind(btnSelecionarTodos, &QPushButton::clicked, this, [this] {
        btnSelecionarTodosClick();
    });
    erp::ui::bind(btnDesmarcarTodos, &QPushButton::clicked, this, [this] {
        btnDesmarcarTodosClick();
    });
    erp::ui::bind(btnInverterSelecao, &QPushButton::clicked, this, [this] {
        btnInverterSelecaoClick();
    });

    auto *descartados = new QHBoxLayout(tsDescartados);
    cxGridDescartados = grade(tsDescartados,
                              QStringLiteral("cxGridDescartados"),
                              Q_Descartados,
                              {{"CODIGO_PRODUTO", "Código", -1, S::None, true},
                               {"DESCRICAO_PRODUTO", "Descrição", -1, S::None, true},
                               {"NUMERO_PEDIDO", "Pedido", -1, S::None, true},
                               {"QTDE_CORTE", "Qtde", 0, S::Sum, true},
                               {"PESO_CORTE", "KG", 0, S::Sum, true},
                               {"CODIGO_UNIDADE_MEDIDO", "Unid.", -1, S::None, true},
                               {"VALOR_UNITARIO", "Vlr. Unit.", -1, S::None, true},
                               {"DATA_DESCARTE", "Data Descarte", -1, S::None, true},
                               {"USUARIO_DESCARTE", "Usuário Descarte", -1, S::None, true}},
                              false);
    descartados->addWidget(cxGridDescartados, 1);

    onShow = [this] { FormShow(); };
}

// Clears the global only if it still points here, so destroying an older window does not wipe out
// the entry of one created after it.
TF_DigitacaoPedidoListaCortesProdutos::~TF_DigitacaoPedidoListaCortesProdutos()
{
    if (F_DigitacaoPedidoListaCortesProdutos == this)
        F_DigitacaoPedidoListaCortesProdutos = nullptr;
}

// The result goes straight into LISTA_PEDIDOS: 1 keeps only the cuts of the order in the order
// window, 0 drops that restriction.
int TF_DigitacaoPedidoListaCortesProdutos::TipoFiltro() const
{
    return rdgTipoFiltroMeuPedido->isChecked() ? 1 : 0;
}

void TF_DigitacaoPedidoListaCortesProdutos::FormShow()
{
    TF_Single_Form5::FormShow();
    pgCtlListaCortesProdutos->setCurrentIndex(0);
    Reabre();
}

// Closing first forces a new read with new parameters. Ticks in the pending list are lost, since
// its rows come back with FLAG 0.
void TF_DigitacaoPedidoListaCortesProdutos::Reabre()
{
    Q_Pendentes->close();
    Q_Pendentes->open();
    Q_Descartados->close();
    Q_Descartados->open();
}

void TF_DigitacaoPedidoListaCortesProdutos::rdgTipoFiltroClick()
{
    Reabre();
}

namespace {

// Shared by both lists and by the locked read in Recupera, so the reclaim filters on the same
// customer, order and choice as the grid. The order window is a precondition, because its header
// row supplies the keys; opening a list without it throws.
void parametrosDoPedido(Query &q, int tipoFiltro)
{
    if (!F_DigitacaoPedidoDetalhe)
        throw std::logic_error("the cut list needs the order window");
    Query &c = F_DigitacaoPedidoDetalhe->Cabecalho();
    q.setParam(QStringLiteral("CODIGO_CLIENTE"),
               c.fieldByName(QStringLiteral("CODIGO_CLIENTE")).value());
    q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"),
               c.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value());
    q.setParam(QStringLiteral("LISTA_PEDIDOS"), Value(tipoFiltro));
}

} // namespace

void TF_DigitacaoPedidoListaCortesProdutos::Q_PendentesBeforeOpen()
{
    parametrosDoPedido(*Q_Pendentes, TipoFiltro());
}

void TF_DigitacaoPedidoListaCortesProdutos::Q_DescartadosBeforeOpen()
{
    parametrosDoPedido(*Q_Descartados, TipoFiltro());
}

// Runs after each opening, so the actions follow the rows: with an empty list the buttons, the
// menu entries and the selection panel are all disabled.
void TF_DigitacaoPedidoListaCortesProdutos::Q_PendentesAfterOpen()
{
    const bool linhas = !Q_Pendentes->isEmpty();
    btnRecuperar->setEnabled(linhas);
    btnDescartar->setEnabled(linhas);
    Recuperar1->setEnabled(linhas);
    Descartar1->setEnabled(linhas);
    HabilitaControles(pnlSelecao, linhas);
    Q_Pendentes->fieldByName(QStringLiteral("VALOR_UNITARIO"))
        .setDisplayFormat(QStringLiteral("###,##0.0000"));
    Q_Pendentes->fieldByName(QStringLiteral("VALOR_TOTAL_ITEM"))
        .setDisplayFormat(QStringLiteral("###,##0.00"));
    Q_Pendentes->fieldByName(QStringLiteral("PESO_CORTE"))
        .setDisplayFormat(QStringLiteral("###,##0.000"));
    Q_Pendentes->fieldByName(QStringLiteral("DISPONIVEL_PESO"))
        .setDisplayFormat(QStringLiteral("###,##0.000"));
}

void TF_DigitacaoPedidoListaCortesProdutos::Q_DescartadosAfterOpen()
{
    Q_Descartados->fieldByName(QStringLiteral("VALOR_UNITARIO"))
        .setDisplayFormat(QStringLiteral("###,##0.0000"));
    Q_Descartados->fieldByName(QStringLiteral("PESO_CORTE"))
        .setDisplayFormat(QStringLiteral("###,##0.000"));
}

// Walks the rows with the query's cursor, because the edit applies to the current row, and puts
// the cursor back at the end. Rows already in the wanted state are skipped, which saves an edit
// and a post for each. Inverte turns flags 1, 0, 0 into 0, 1, 1.
void TF_DigitacaoPedidoListaCortesProdutos::MarcaLinhas(enum Marca marca)
{
    Query &q = *Q_Pendentes;
    if (!q.isActive() || q.isEmpty())
        return;
    const int atual = q.recNo();
    for (int r = 0; r < q.recordCount(); ++r) {
        q.setRecNo(r);
        const bool marcada = q.fieldByName(QStringLiteral("FLAG")).asInteger() == 1;
        const bool marcar = marca == Marca::Todos    ? true
                            : marca == Marca::Nenhum ? false
                                                     : !marcada;
        if (marcar == marcada)
            continue;
        q.edit();
        q.fieldByName(QStringLiteral("FLAG")).setValue(Value(marcar ? 1 : 0));
        q.post();
    }
    q.setRecNo(atual);
}

void TF_DigitacaoPedidoListaCortesProdutos::btnSelecionarTodosClick()
{
    MarcaLinhas(Marca::Todos);
}

void TF_DigitacaoPedidoListaCortesProdutos::btnDesmarcarTodosClick()
{
    MarcaLinhas(Marca::Nenhum);
}

void TF_DigitacaoPedidoListaCortesProdutos::btnInverterSelecaoClick()
{
    MarcaLinhas(Marca::Inverte);
}

// Fills the key list with the ticked rows that aceita lets through and, if valor is given, adds
// their totals to it, so the caller must start it at 0. The result counts every ticked row,
// accepted or not: with three rows ticked and one refused it returns 3, while two keys are listed
// and two totals added.
int TF_DigitacaoPedidoListaCortesProdutos::ListaSelecionados(
    const std::function<bool(Query &)> &aceita, double *valor)
{
    Query &q = *Q_Pendentes;
    // A tick may still be in an open edit; posting it makes it count before the cursor moves.
    if (q.state() != erp::db::DataSetState::Browse)
        q.post();
    const int atual = q.recNo();
    // Old keys go first; otherwise a selection from an earlier click, even one the user then
    // cancelled, would be processed along with this one.
    LimpaClausulaIn(ChaveCortes);
    int selecionados = 0;
    for (int r = 0; r < q.recordCount(); ++r) {
        q.setRecNo(r);
        if (q.fieldByName(QStringLiteral("FLAG")).asInteger() != 1)
            continue;
        ++selecionados;
        if (!aceita(q))
            continue;
        InsereClausulaIn(ChaveCortes,
                         q.fieldByName(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")).value());
        if (valor)
            *valor += numero(q, "VALOR_TOTAL_ITEM");
    }
    if (atual >= 0 && atual < q.recordCount())
        q.setRecNo(atual);
    return selecionados;
}

// Marks the ticked cuts as discarded, whatever their stock, once the user confirms. The quantities
// stay as they are; only the date and the user are set, which moves the row from one list to the
// other.
void TF_DigitacaoPedidoListaCortesProdutos::btnDescartarClick()
{
    if (!btnDescartar->isEnabled())
        return;
    if (ListaSelecionados([](Query &) { return true; }) == 0) {
        erp::ui::messageDlg(QStringLiteral("Não há itens selecionados para realizar o descarte!"),
                            Icon::Warning,
                            {Result::Ok});
        return;
    }
    if (erp::ui::messageDlg(QStringLiteral("Os itens selecionados serão descartados e não "
                                           "aparecerão mais como corte a ser resgatado. Confirma "
                                           "Operação?"),
                            Icon::Confirmation,
                            {Result::Yes, Result::No})
        != Result::Yes)
        return;
    // A cut discarded by someone else since the list was read keeps that user and date, because
    // only rows without DATA_DESCARTE are updated. The reload afterwards shows the stored state.
    erp::db::Database &db = DataBase();
    db.transact([&db] {
        db.exec(QStringLiteral(
            "UPDATE /*PRG #8959*/ NUVRA_VEN.ITEM_PEDIDO\n"
            "   SET DATA_DESCARTE = LOCALTIMESTAMP(0), USUARIO_DESCARTE = SESSION_USER\n"
            " WHERE SEQUENCIAL_ITEM_PEDIDO IN (SELECT CI.NUMERO FROM NUVRA.CLAUSULA_IN CI\n"
            "                                   WHERE CI.CHAVE = 19)\n"
            "   AND DATA_DESCARTE IS NULL"));
    });
    Reabre();
}

// True means the order window's check refused the extra value, and the reclaim stops before the
// order is touched.
bool TF_DigitacaoPedidoListaCortesProdutos::UltrapassouLimites(double valorPendente)
{
    return F_DigitacaoPedidoDetalhe->RecusaLimitesCliente(valorPendente, false);
}

// Lists the cuts with stock, checks the customer's limits with their total, reclaims them and
// names those someone else took first. The window closes at the end even if some cuts did not go
// in; a refusal by the limits, an empty selection or an exception leaves it open.
void TF_DigitacaoPedidoListaCortesProdutos::btnRecuperarClick()
{
    if (!btnRecuperar->isEnabled())
        return;
    if (!F_DigitacaoPedidoDetalhe)
        throw std::logic_error("the cut list needs the order window");
    // Sums the full open value of the accepted cuts, while Recupera may place less where the stock
    // covers only a part.
    double valorPendente = 0;
    const int selecionados = ListaSelecionados(
        [](Query &q) {
            // Both figures must be positive: a product with stock in only one of the two measures
            // is not listed for the reclaim.
            return numero(q, "DISPONIVEL_PESO") > 0 && numero(q, "DISPONIVEL_CAIXA") > 0;
        },
        &valorPendente);
    if (UltrapassouLimites(valorPendente))
        return;
    if (selecionados == 0) {
        erp::ui::messageDlg(QStringLiteral("Não há itens selecionados para recuperar!"),
                            Icon::Warning,
                            {Result::Ok});
        return;
    }
    const QSet<qint64> tomados = Recupera();
    QStringList nomes;
    Query &q = *Q_Pendentes;
    // The names are taken from the loaded rows before the list is reopened, because a cut taken by
    // someone else would be missing from the new read.
    const int chave = q.fieldByName(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")).index();
    for (int r = 0; r < q.recordCount(); ++r)
        if (tomados.contains(q.valueAt(r, chave).toInt()))
            nomes << QStringLiteral("%1 (pedido %2)")
                         .arg(q.valueAt(r, q.fieldByName(QStringLiteral("CODIGO_PRODUTO")).index())
                                  .toString(),
                              q.valueAt(r, q.fieldByName(QStringLiteral("NUMERO_PEDIDO")).index())
                                  .toString());
    if (!nomes.isEmpty())
        erp::ui::messageDlg(QStringLiteral("Corte(s) recuperado(s) ou descartado(s) por outro "
                                           "usuário e não incluído(s) no pedido: ")
                                + nomes.join(QStringLiteral(", ")),
                            Icon::Warning,
                            {Result::Ok});
    Q_Pendentes->close();
    Q_Pendentes->open();
    close();
}

// Puts the listed cuts into the order, each as far as stock allows, and returns the keys of those
// no longer pending. For each cut one item of the same product in the order is raised, or a new
// item is added if there is none, and the cut's reclaimed quantity then goes up by the same share.
// The receiving item may be counted in another unit than the cut, so the update gets both units
// and kilos and picks by that item's own type.
QSet<qint64> TF_DigitacaoPedidoListaCortesProdutos::Recupera()
{
    QSet<qint64> tomados;
    Query &cabecalho = F_DigitacaoPedidoDetalhe->Cabecalho();
    const Value pedido = cabecalho.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value();
    ExigenciasPedido exigencias;
    exigencias.empresa = cabecalho.fieldByName(QStringLiteral("CODIGO_EMPRESA")).value();
    erp::db::Database &db = DataBase();
    // The receiving order is locked before the cut list's rows: the same order as every other
    // write under an order.
    EscreveNoPedido(pedido, exigencias, [&] {
        // A separate query leaves the grid's rows in place for the names btnRecuperarClick reads
        // afterwards.
        Query q(&db);
        q.setSql(TextoCortes(Lista::Recuperacao));
        parametrosDoPedido(q, TipoFiltro());
        q.open();
        QSet<qint64> pendentes;
        for (q.first(); !q.eof(); q.next()) {
            const Value corte = q.fieldByName(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")).value();
            // Noted before the stock test below, so a cut skipped for lack of stock still counts
            // as pending and is not reported as taken by another user.
            pendentes << corte.toInt();
            const double caixas = numero(q, "DISPONIVEL_CAIXA");
            const double qtde = numero(q, "QTDE_CORTE");
            const double peso = numero(q, "PESO_CORTE");
            const double aberto = numero(q, "ABERTO");
            const double pesoMedio = numero(q, "PESO_MEDIO");
            if (caixas <= 0)
                continue; // the stock went meanwhile
            const bool cortePorPeso = q.fieldByName(QStringLiteral("TIPO_UNIDADE_MEDIDA")).asString()
                                      == QStringLiteral("P");
            // What the stock covers: the whole open cut, or as many whole units as there are.
            // Only that goes into the order, and only that counts as reclaimed.
            double unidades = qtde, quilos = peso, resgatado = aberto;
            // Stock of 4 units against 10 open units of 2.5 kg gives 4 units, 10 kg and 4
            // reclaimed, leaving 6 open. For a cut by weight with 12 kg open at 5 kg on average,
            // QTDE_CORTE is 3; stock of 2 gives 10 kg reclaimed and leaves 2 kg open. The min
            // keeps the reclaimed amount from exceeding what is open.
            if (caixas < qtde) {
                unidades = caixas;
                quilos = arredonda3(caixas * pesoMedio);
                resgatado = cortePorPeso ? std::min(aberto, quilos) : std::min(aberto, caixas);
            }
            // One item of the product takes it: the cut item itself when it is in this order.
            const qint64 somados
                = db.exec(QStringLiteral(
                              "UPDATE /*PRG #8959*/ NUVRA_VEN.ITEM_PEDIDO IT\n"
                              "   SET QUANTIDADE = IT.QUANTIDADE + N.SOMA,\n"
                              "       EXPEDIDO = CASE WHEN IT.QUANTIDADE + N.SOMA = 0 THEN 1 ELSE "
                              "0 END\n"
                              "  FROM (SELECT X.SEQUENCIAL_ITEM_PEDIDO,\n"
                              "               CASE WHEN X.TIPO_UNIDADE_MEDIDA = 'P' THEN CAST($4 "
                              "AS numeric)\n"
                              "                    ELSE CAST($3 AS numeric) END\n"
                              "                   AS SOMA\n"
                              "          FROM NUVRA_VEN.ITEM_PEDIDO X\n"
                              "         WHERE X.SEQUENCIAL_PEDIDO = $1 AND X.SEQUENCIAL_PRODUTO = "
                              "$2\n"
                              "         ORDER BY X.SEQUENCIAL_ITEM_PEDIDO = $5 DESC,\n"
                              "                  X.SEQUENCIAL_ITEM_PEDIDO\n"
                              "         LIMIT 1) N\n"
                              " WHERE IT.SEQUENCIAL_ITEM_PEDIDO = N.SEQUENCIAL_ITEM_PEDIDO"),
                          {pedido,
                           q.fieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).value(),
                           Value(unidades),
                           Value(quilos),
                           corte})
                      .affectedRows();
            // A new item starts, as the item window's do, with its quantity as the initial one, so
            // that it may be cut in its turn.
            if (somados == 0) {
                // With no item of this product in the order, one is created from the cut item,
                // taking over its prices, MODO_EMBARQUE and unit type. Because the type is copied,
                // the quantity is given in the cut's own unit: kilos for type P, units otherwise.
                db.exec(
                    QStringLiteral(
                        "INSERT /*PRG #8959*/ INTO NUVRA_VEN.ITEM_PEDIDO\n"
                        "       (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PRODUTO, SEQUENCIAL_PEDIDO,\n"
                        "        QUANTIDADE, QUANTIDADE_ORIGINAL, VALOR_UNITARIO, MODO_EMBARQUE,\n"
                        "        VALOR_UNITARIO_TABELA, TIPO_UNIDADE_MEDIDA)\n"
                        "SELECT NEXTVAL('NUVRA_VEN.SQ_ITEM_PEDIDO'), C.SEQUENCIAL_PRODUTO, $1,\n"
                        "       CAST($3 AS numeric), CAST($3 AS numeric), C.VALOR_UNITARIO,\n"
                        "       C.MODO_EMBARQUE, C.VALOR_UNITARIO_TABELA, C.TIPO_UNIDADE_MEDIDA\n"
                        "  FROM NUVRA_VEN.ITEM_PEDIDO C WHERE C.SEQUENCIAL_ITEM_PEDIDO = $2"),
                    {pedido, corte, Value(cortePorPeso ? quilos : unidades)});
            }
            // This goes to the cut item, which may belong to another order. Adding to
            // QUANTIDADE_RESGATADA is what closes the cut: with 10 cut and 4 reclaimed the next
            // read shows 6 open, and with all 10 the row drops out of the pending list. COALESCE
            // lets a null field count as 0.
            EmModoReplicacao(db, [&] {
                db.exec(QStringLiteral("UPDATE /*PRG #8959*/ NUVRA_VEN.ITEM_PEDIDO\n"
                                       "   SET QUANTIDADE_RESGATADA = "
                                       "COALESCE(QUANTIDADE_RESGATADA, 0) + CAST($2 AS numeric)\n"
                                       " WHERE SEQUENCIAL_ITEM_PEDIDO = $1"),
                        {corte, Value(resgatado)});
            });
        }
        // A listed cut the locked read left out because it is no longer pending (reclaimed,
        // discarded or gone) was taken meanwhile; one left out for want of stock was not.
        Query listados(&db);
        listados.setSql(
            {QStringLiteral(
                 "SELECT CI.NUMERO FROM NUVRA.CLAUSULA_IN CI\n"
                 "  LEFT JOIN NUVRA_VEN.ITEM_PEDIDO IT ON IT.SEQUENCIAL_ITEM_PEDIDO = CI.NUMERO\n"
                 " WHERE CI.CHAVE = %1\n"
                 "   AND (IT.SEQUENCIAL_ITEM_PEDIDO IS NULL OR IT.DATA_DESCARTE IS NOT NULL\n"
                 "        OR COALESCE(IT.QUANTIDADE_CORTE, 0)\n"
                 "           - COALESCE(IT.QUANTIDADE_RESGATADA, 0) <= 0)")
                 .arg(ChaveCortes)});
        listados.open();
        for (listados.first(); !listados.eof(); listados.next()) {
            const qint64 chave = listados.fieldByName(QStringLiteral("NUMERO")).asInteger();
            // Cuts reclaimed in full just above now have nothing open either and match this query,
            // so keys seen by the locked read are left out; what remains was closed before this
            // reclaim got the rows.
            if (!pendentes.contains(chave))
                tomados << chave;
        }
    });
    return tomados;
}
