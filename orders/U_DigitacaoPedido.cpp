/*
 * Runs the sales order list: it builds the search panel and the banded grid, turns the chosen
 * field, operator, period and status boxes into a parameterised order query, and shows the orders
 * with their items as detail rows. A search goes through B_LocalizaClick, which restores the
 * original statement, fills its comment markers and opens MainTable, whose answer and open events
 * then build the matching item query through preparaItens. New and changed orders go through
 * executaJanelaPedido, which creates the order window, runs the action and refreshes the list on
 * the same order. Print marks are edits of the same MainTable, so the vSelecao flag tells the post
 * events to leave order validation out for them. FormCreate has to run before a search, because it
 * records the statement texts the searches start from.
 */
#include "orders/U_DigitacaoPedido.h"

#include "core/Error.h"
#include "core/Format.h"
#include "db/PgTypes.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/U_PesquisaGlobal5.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "integrations/U_SEFAZ.h"
#include "orders/PedidoSql.h"
#include "orders/TravaPedido.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"
#include "ui/Handlers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

using erp::Value;
using erp::db::Query;
using erp::ui::Icon;
using erp::ui::Result;

// The constructor points this at the newest instance. The destructor clears it only while it still
// points to the object being destroyed, so destroying an older instance leaves a newer one
// registered.
TF_DigitacaoPedido *F_DigitacaoPedido = nullptr;
// Written by visualizaPedido. It is a global and not a member, so the mode holds for whoever reads
// it and not for one window.
bool ModoVisualizacaoPedido = false;
// Set back to 0 by MainTableAfterInsert, so a value left by one order does not carry over to the
// next new one.
double IndiceDolarTabela = 0;

namespace {

// The listed orders' items. The order statement has just read each listed order's key and status
// (the one column the items take from their order): both are bound as arrays and stand for the
// order table, so the planner sees how many orders there are (of an IN-list table it could only
// guess) and goes from each key to its items without reading an order row; no statements fill
// and empty an IN-list first, and key 2, where the session's other windows keep their own lists,
// is left alone.
const QString JuncaoPedido = QStringLiteral(
    "JOIN NUVRA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = IT.SEQUENCIAL_PEDIDO");
// unnest pairs the two arrays by position, so they must have the same length and order: the third
// key goes with the third status. DISTINCT keeps an order that is listed twice from doubling its
// items. The alias stays P, so the rest of the statement still resolves, but P now offers just
// SEQUENCIAL_PEDIDO and SITUACAO; another order column used in the item statement would fail.
const QString JuncaoPedidosListados = QStringLiteral(
    "JOIN (SELECT DISTINCT L.SEQUENCIAL_PEDIDO, L.SITUACAO "
    "FROM unnest(CAST(:PEDIDOS_LISTADOS AS numeric[]), CAST(:SITUACOES_LISTADAS AS text[])) "
    "AS L(SEQUENCIAL_PEDIDO, SITUACAO)) P ON P.SEQUENCIAL_PEDIDO = IT.SEQUENCIAL_PEDIDO");

// The search fields in the combo's order: the condition's column, the marker it goes to, and
// whether the column is a number (compared with a bound number; LIKE compares its text).
struct CampoPesquisa
{
    // Caption in the combo, and the field name quoted when a value is refused as not being a
    // number.
    const char *nome;
    // Goes into the SQL text as it stands, so it has to come from this table; what the user types
    // is bound as a parameter instead.
    const char *coluna;
    // Must occur in the order statement with exactly this spelling, since the condition is put in
    // its place. Three markers are used because the conditions belong at different points of the
    // statement.
    const char *marcador;
    // With the three text operators a numeric column is wrapped in a cast to text; with the
    // comparison operators the typed value must parse as a number or the search is refused.
    bool numerico;
    bool valorTexto; ///< the value is bound as text also with the comparison operators
};

// The position of a row is the combo index, and the constants below name some of those positions.
// Inserting or moving a row means changing them too: "Romaneio" is the third row, so CampoRomaneio
// is 2.
const CampoPesquisa Campos[] = {
    {"Número Pedido", "PEDIDO.NUMERO_PEDIDO", "/*FILTRO_PEDIDO*/", true, false},
    {"Categoria", "SEQUENCIAL_CATEGORIA_PEDIDO", "/*FILTRO*/", true, false},
    {"Romaneio", "ROMANEIO.SEQUENCIAL_ROMANEIO", "/*FILTRO_ROMANEIO*/", true, false},
    {"Cliente", "CODIGO_CLIENTE", "/*FILTRO*/", true, false},
    {"CNPJ/CPF Cliente", "CGC_CLIENTE", "/*FILTRO*/", false, true},
    {"Equipe de Venda", "CODIGO_EQUIPE_VENDA", "/*FILTRO*/", true, false},
    {"Região de Venda", "SEQUENCIAL_REGIAO_VENDA", "/*FILTRO*/", true, false},
};
// The order number is searched without period or status filter, and a single exact match on it
// opens the order at once, so this index is tested in several methods.
constexpr int CampoNumeroPedido = 0;
constexpr int CampoRomaneio = 2;
constexpr int CampoCliente = 3;
constexpr int CampoEquipe = 5;
constexpr int CampoRegiao = 6;

// The first three are text matches that become LIKE with a pattern; the other six are written into
// the statement unchanged, so an entry added here must be a valid SQL operator. Index 3, "=", is
// the default that criaControles and ComboCampoCloseUp select.
const char *const Operadores[]
    = {"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"};

// The position is the case number in the period switch of B_LocalizaClick, and index 6 is what
// makes ComboPeriodoCloseUp show the two date fields. Reordering the texts alone would silently
// change the dates searched.
const char *const Periodos[] = {"Hoje",
                                "Ontem",
                                "Esta Semana",
                                "Semana Passada",
                                "Este Mês",
                                "Mês Passado",
                                "Periodo Personalizado"};

// The date filter of a search: emission or invoicing day within the period, written so that the
// index on the date column serves it.
const QString FiltroData = QStringLiteral(
    " AND ((:TIPO_DATA = 0 AND PEDIDO.DATA_EMISSAO >= date_trunc('day', CAST(:DATA AS timestamp))"
    " AND PEDIDO.DATA_EMISSAO < date_trunc('day', CAST(:DATA_FINAL AS timestamp)) + interval '1 "
    "day')"
    " OR (:TIPO_DATA <> 0 AND PEDIDO.DATA_FATURAMENTO >= date_trunc('day', CAST(:DATA AS "
    "timestamp))"
    " AND PEDIDO.DATA_FATURAMENTO < date_trunc('day', CAST(:DATA_FINAL AS timestamp)) + interval "
    "'1 day'))");

// Creates a query on the shared connection with dono passed as its owner. It is not opened here,
// because the parameters are still to be set by the method that uses it.
Query *consulta(QObject *dono, const QString &nome, const QStringList &texto)
{
    auto *q = new Query(&DataBase(), dono);
    q->setObjectName(nome);
    q->setSql(texto);
    return q;
}

// Boxes start ticked unless told otherwise. The status boxes rely on this: all of them ticked
// means no status filter in B_LocalizaClick.
QCheckBox *caixa(QWidget *pai, const QString &nome, const QString &texto, bool marcada = true)
{
    auto *c = new QCheckBox(texto, pai);
    c->setObjectName(nome);
    c->setChecked(marcada);
    return c;
}

QLabel *rotulo(QWidget *pai, const QString &nome, const QString &texto = {})
{
    auto *l = new QLabel(texto, pai);
    l->setObjectName(nome);
    return l;
}

QPushButton *botao(QWidget *pai, const QString &nome, const QString &texto)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    return b;
}

QComboBox *lista(QWidget *pai, const QString &nome, const QStringList &itens, int indice)
{
    auto *c = new QComboBox(pai);
    c->setObjectName(nome);
    c->addItems(itens);
    c->setCurrentIndex(indice);
    return c;
}

// The count is passed separately because an array handed over as a pointer loses its size. The
// texts are read as UTF-8, which the accented captions need.
QStringList textos(const char *const *itens, size_t n)
{
    QStringList out;
    for (size_t i = 0; i < n; ++i)
        out << QString::fromUtf8(itens[i]);
    return out;
}

// Builds a hidden panel with a "..." button and a description label, and hands both children back
// through the reference parameters so the caller can store them in its members. ComboCampoCloseUp
// later shows the panel that belongs to the chosen search field.
QFrame *painelPesquisa(QWidget *pai,
                       const QString &nome,
                       const QString &botaoNome,
                       QToolButton *&botaoPesquisa,
                       const QString &rotuloNome,
                       QLabel *&rotuloNomeLabel)
{
    auto *p = new QFrame(pai);
    p->setObjectName(nome);
    auto *layout = new QHBoxLayout(p);
    layout->setContentsMargins(0, 0, 0, 0);
    botaoPesquisa = new QToolButton(p);
    botaoPesquisa->setObjectName(botaoNome);
    botaoPesquisa->setText(QStringLiteral("..."));
    rotuloNomeLabel = rotulo(p, rotuloNome);
    layout->addWidget(botaoPesquisa);
    layout->addWidget(rotuloNomeLabel, 1);
    p->hide();
    return p;
}

// Midnight at the start of the day, the form in which dates are bound to the statements here.
QDateTime dia(const QDate &d)
{
    return d.startOfDay();
}

// The value as the grid's keys and marks compare it.
bool mesmoValor(const Value &a, const Value &b)
{
    // Two numbers are compared by value whatever type they are stored in, so an integer 1 from a
    // check box equals a numeric 1.0 read from the database. Other values use the ordinary
    // equality.
    if (a.isNumber() && b.isNumber())
        return a.toDouble() == b.toDouble();
    return a == b;
}

} // namespace

TF_DigitacaoPedido::TF_DigitacaoPedido(QObject *owner)
    : TF_EntryGrid5(owner)
{
    setName(QStringLiteral("F_DigitacaoPedido"));
    setCaption(QStringLiteral("Digitação Pedido Venda"));
    F_DigitacaoPedido = this;

    // The order of these calls matters: the grid attaches MainTable and Q_ItemPedido, so the
    // queries must exist first, and the grid is added to Cliente after the search panel that
    // criaControles puts there.
    criaConsultas();
    criaControles();
    criaGrade();
    ligaComandos();

    onCreate = [this] { FormCreate(); };
    onShow = [this] { FormShow(); };
    B_Localiza->OnClick = [this] { B_LocalizaClick(); };
    Altera1->OnClick = [this] {
        if (B_Altera->isEnabled())
            B_Altera->Click();
    };
    Localiza1->OnClick = [this] { B_Localiza->Click(); };
    Estoque1->OnClick = [this] { B_Pesquisa_Principal->Click(); };
    B_Novo->OnClick = [this] { B_NovoClick(); };
    B_Altera->OnClick = [this] { B_AlteraClick(); };
    B_Print->OnClick = [this] { B_PrintClick(); };
    // The list offers no deletion: the menu entry is hidden and its handler replaced by an empty
    // one, so triggering it by another route does nothing, and the toolbar button is hidden as
    // well.
    Exclui1->setVisible(false);
    Exclui1->OnClick = [] {};
    B_Exclui->hide();
    B_Novo->setEnabled(false);

    MainTable->afterInsert = [this](Query &) { MainTableAfterInsert(); };
    MainTable->onNewRecord = [this](Query &) { MainTableNewRecord(); };
    MainTable->beforeEdit = [this](Query &) { MainTableBeforeEdit(); };
    MainTable->beforeDelete = [this](Query &) { MainTableBeforeDelete(); };
    MainTable->afterCancel = [this](Query &) { MainTableAfterCancel(); };
    MainTable->afterOpen = [this](Query &) {
        // Counted before the handler runs, so an open whose handler throws is included.
        ++m_aberturasMainTable;
        MainTableAfterOpen();
    };
    MainTable->onAnswer = [this](Query &, const erp::db::Result &r) { MainTableAnswer(r); };
    MainTable->afterPost = [this](Query &) { MainTableAfterPost(); };
    MainTable->beforePost = [this](Query &) { MainTableBeforePost(); };
    // Scrolling and opening share one handler, so the name caption and the expedition flag are set
    // for the first company on open as well as when SelecionaEmpresa moves to another one.
    Q_Empresa->afterScroll = [this](Query &) { Q_EmpresaAfterScroll(); };
    Q_Empresa->afterOpen = [this](Query &) { Q_EmpresaAfterScroll(); };
    Q_Observacoes->afterPost = [this](Query &q) {
        // The notes are columns of the order's row: the header read before them takes the row's
        // new version in the same transaction, so its own save still matches.
        DataBase().transact([&] {
            q.applyUpdates();
            RenovaVersaoPedido(*MainTable,
                               q.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value());
        });
        // Done after the transaction has succeeded. If applying the notes or renewing the order's
        // version throws, this line is not reached and the cached changes are not marked as saved.
        q.commitUpdates();
    };
}

TF_DigitacaoPedido::~TF_DigitacaoPedido()
{
    FormDestroy();
    if (F_DigitacaoPedido == this)
        F_DigitacaoPedido = nullptr;
}

void TF_DigitacaoPedido::criaConsultas()
{
    // The base window's MainTable gets its select, and UPD_MainTable the statements that write a
    // posted row back, so the column names in these four texts have to agree.
    MainTable->setSql(TextoPedidos());
    UPD_MainTable->modifySql = TextoAlteraPedido();
    UPD_MainTable->insertSql = TextoInserePedido();
    UPD_MainTable->deleteSql = TextoExcluiPedido();
    UPD_MainTable->conflictMessage = QString::fromUtf8(TextoPedidoAlterado);
    // The period is echoed by every search, also by those that skip it; until one sets it, it is
    // empty.
    MainTable->setParam(QStringLiteral("DATA"), Value());
    MainTable->setParam(QStringLiteral("DATA_FINAL"), Value());

    Q_ItemPedido = consulta(this, QStringLiteral("Q_ItemPedido"), TextoItensPedido());
    Q_ItemPedido->setCachedUpdates(true);
    Q_Observacoes = consulta(this, QStringLiteral("Q_Observacoes"), TextoObservacoes());
    // Edits of the notes stay in memory until the afterPost handler applies them through
    // UPD_Observacoes; MainTableAfterCancel drops them when the order's own edit is cancelled.
    Q_Observacoes->setCachedUpdates(true);
    UPD_Observacoes = new erp::db::UpdateSql(Q_Observacoes);
    UPD_Observacoes->setObjectName(QStringLiteral("UPD_Observacoes"));
    UPD_Observacoes->modifySql = TextoAlteraObservacoes();
    Q_Observacoes->setUpdateObject(UPD_Observacoes);
    Q_Parametros = consulta(this, QStringLiteral("Q_Parametros"), TextoParametros());
    Q_Empresa = consulta(this, QStringLiteral("Q_Empresa"), TextoEmpresas());
    Q_VerificaPermissao = consulta(this,
                                   QStringLiteral("Q_VerificaPermissao"),
                                   TextoVerificaPermissao());
    Q_Funcionario = consulta(this, QStringLiteral("Q_Funcionario"), TextoFuncionario());
}

// Adds the toolbar buttons and menu entries, builds the rows of Panel2 and connects the signals
// after the widgets their handlers touch have been created. Default selections are made before the
// connections, so setting up the panel starts no search.
void TF_DigitacaoPedido::criaControles()
{
    auto button = [this](const char *name, const char *caption, const char *hint) {
        return new erp::forms::SpeedButton(ToolBar1,
                                           QString::fromUtf8(name),
                                           QString::fromUtf8(caption),
                                           QString::fromUtf8(hint));
    };
    B_Cancela = button("B_Cancela", "&Cancela", "Cancelar Pedido");
    B_Carregamento = button("B_Carregamento", "&Gerar Romaneio", "Gerar Romaneio");
    B_Carregamento->hide();
    B_MoverPedido = button("B_MoverPedido", "&Mover", "Mover o pedido para outra Empresa");
    B_Pesquisa_Principal->setText(QStringLiteral("Est&oque"));
    B_Pesquisa_Principal->show();
    // The buttons added above would otherwise stand after B_Sair, so it is moved back to the end
    // of the bar.
    erp::forms::MoveParaFimDaBarra(B_Sair);

    Localiza1 = new erp::forms::MenuItem(PopupMenu1,
                                         QStringLiteral("Localiza1"),
                                         QStringLiteral("Localiza"));
    Estoque1 = new erp::forms::MenuItem(PopupMenu1,
                                        QStringLiteral("Estoque1"),
                                        QStringLiteral("Estoque"));

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *linha1 = new QHBoxLayout;
    auto *linha2 = new QHBoxLayout;
    auto *painel = new QVBoxLayout(Panel2);
    painel->addLayout(linha1);
    painel->addLayout(linha2);

    ComboEmpresa = new QComboBox(Panel2);
    ComboEmpresa->setObjectName(QStringLiteral("ComboEmpresa"));
    ComboEmpresa->setMaxVisibleItems(5);
    QStringList campos;
    for (const CampoPesquisa &c : Campos)
        campos << QString::fromUtf8(c.nome);
    ComboCampo = lista(Panel2, QStringLiteral("ComboCampo"), campos, 0);
    // Starts on index 3, "=", which is also the operator Word_SearchKeyDown requires before it
    // opens a single found order directly.
    ComboOperador = lista(Panel2,
                          QStringLiteral("ComboOperador"),
                          textos(Operadores, std::size(Operadores)),
                          3);
    Word_Search = new QLineEdit(Panel2);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    pnPesqCliente = painelPesquisa(Panel2,
                                   QStringLiteral("pnPesqCliente"),
                                   QStringLiteral("btnPesquisaCliente"),
                                   btnPesquisaCliente,
                                   QStringLiteral("lbCliente"),
                                   lbCliente);
    pnPesqEquipeVendas = painelPesquisa(Panel2,
                                        QStringLiteral("pnPesqEquipeVendas"),
                                        QStringLiteral("btnPesqEquipeVendas"),
                                        btnPesqEquipeVendas,
                                        QStringLiteral("lbEquipeVendas"),
                                        lbEquipeVendas);
    pnPesqRegiaoVenda = painelPesquisa(Panel2,
                                       QStringLiteral("pnPesqRegiaoVenda"),
                                       QStringLiteral("btnPesqRegiaoVenda"),
                                       btnPesqRegiaoVenda,
                                       QStringLiteral("lbRegiaoVenda"),
                                       lbRegiaoVenda);
    lblEqpVenda = rotulo(Panel2, QStringLiteral("lblEqpVenda"), QStringLiteral("-"));
    // Not shown, but its text is still used: MainTableAfterInsert copies it into
    // DESCRICAO_EQUIPE_VENDA when a new order takes over the searched sales team.
    lblEqpVenda->hide();
    linha1->addWidget(rotulo(Panel2, QStringLiteral("Label1"), QStringLiteral("Empresa")));
    linha1->addWidget(ComboEmpresa, 2);
    linha1->addWidget(ComboCampo);
    linha1->addWidget(ComboOperador);
    linha1->addWidget(Word_Search, 1);
    linha1->addWidget(pnPesqCliente, 1);
    linha1->addWidget(pnPesqEquipeVendas, 1);
    linha1->addWidget(pnPesqRegiaoVenda, 1);

    lblPeriodo = rotulo(Panel2, QStringLiteral("lblPeriodo"), QStringLiteral("Perío&do"));
    ComboTipoData = lista(Panel2,
                          QStringLiteral("ComboTipoData"),
                          {QStringLiteral("Emitidos"), QStringLiteral("Faturados")},
                          0);
    ComboPeriodo = lista(Panel2,
                         QStringLiteral("ComboPeriodo"),
                         textos(Periodos, std::size(Periodos)),
                         0);
    // Alt+D goes to the period, and the "&" marks that key instead of being drawn
    lblPeriodo->setBuddy(ComboPeriodo);
    pnData = new QFrame(Panel2);
    pnData->setObjectName(QStringLiteral("pnData"));
    auto *datas = new QHBoxLayout(pnData);
    datas->setContentsMargins(0, 0, 0, 0);
    auto dataEdit = [this](const QString &nome) {
        auto *d = new QDateEdit(pnData);
        d->setObjectName(nome);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
        return d;
    };
    Data = dataEdit(QStringLiteral("Data"));
    lblA = rotulo(pnData, QStringLiteral("lblA"), QStringLiteral("a"));
    DataFinal = dataEdit(QStringLiteral("DataFinal"));
    datas->addWidget(Data);
    datas->addWidget(lblA);
    datas->addWidget(DataFinal);
    // Shown by ComboPeriodoCloseUp for the custom period. The dates count even while hidden,
    // because MainTableAfterInsert compares Data with today's date to choose the emission date.
    pnData->hide();
    linha2->addWidget(lblPeriodo);
    linha2->addWidget(ComboTipoData);
    linha2->addWidget(ComboPeriodo);
    linha2->addWidget(pnData);

    gbSituacoes = new QGroupBox(Panel2);
    gbSituacoes->setObjectName(QStringLiteral("gbSituacoes"));
    // The boxes wrap in two rows: in one they made the list wider than a laptop's screen.
    auto *situacoes = new QGridLayout(gbSituacoes);
    cbIncompletos = caixa(gbSituacoes,
                          QStringLiteral("cbIncompletos"),
                          QStringLiteral(" Incompletos"));
    cbPendentes = caixa(gbSituacoes, QStringLiteral("cbPendentes"), QStringLiteral(" Pendentes"));
    cbAprovados = caixa(gbSituacoes, QStringLiteral("cbAprovados"), QStringLiteral(" Aprovados"));
    cbEmExpedicao = caixa(gbSituacoes,
                          QStringLiteral("cbEmExpedicao"),
                          QStringLiteral(" Em Expedição"));
    cbFaturados = caixa(gbSituacoes, QStringLiteral("cbFaturados"), QStringLiteral(" Faturados"));
    cbCancelados = caixa(gbSituacoes, QStringLiteral("cbCancelados"), QStringLiteral(" Cancelados"));
    cbReprovados = caixa(gbSituacoes, QStringLiteral("cbReprovados"), QStringLiteral(" Reprovados"));
    cbExpedidos = caixa(gbSituacoes, QStringLiteral("cbExpedidos"), QStringLiteral(" Expedidos"));
    cbSituacoes = caixa(gbSituacoes,
                        QStringLiteral("cbSituacoes"),
                        QStringLiteral(" &Todas Situações "));
    // The status colours of the list are these boxes' text colours (Windows colour values in the
    // form: red in the low byte).
    const std::pair<QCheckBox *, QColor> cores[] = {
        {cbPendentes, QColor(30, 144, 255)},
        {cbIncompletos, QColor(255, 0, 0)},
        {cbEmExpedicao, QColor(0, 255, 128)},
        {cbExpedidos, QColor(0, 128, 0)},
        {cbAprovados, QColor(0, 0, 255)},
        {cbCancelados, QColor(140, 0, 140)},
        {cbFaturados, QColor(128, 128, 128)},
        {cbReprovados, QColor(255, 111, 40)},
    };
    for (const auto &[box, cor] : cores) {
        QPalette p = box->palette();
        p.setColor(QPalette::WindowText, cor);
        box->setPalette(p);
    }
    // The running number gives the cell: row n / 5, column n % 5. The eight status boxes fill
    // columns 0 to 4 of the first row and 0 to 2 of the second, and cbSituacoes follows with n =
    // 8, which is row 1, column 3.
    const int porLinha = 5;
    int n = 0;
    for (QCheckBox *box : caixasSituacao()) {
        situacoes->addWidget(box, n / porLinha, n % porLinha);
        ++n;
        // Connected to clicked, which Qt emits for the user's click but not for setChecked. That
        // lets cbSituacoesClick set all these boxes without running SituacaoClick for them.
        erp::ui::bind(box, &QCheckBox::clicked, this, [this, box] { SituacaoClick(box); });
    }
    situacoes->addWidget(cbSituacoes, n / porLinha, n % porLinha);
    linha2->addWidget(gbSituacoes);

    pnl_aguardando_liberacao_preco = new QFrame(Panel2);
    pnl_aguardando_liberacao_preco->setObjectName(QStringLiteral("pnl_aguardando_liberacao_preco"));
    auto *aguardando = new QHBoxLayout(pnl_aguardando_liberacao_preco);
    cb_somente_aguardando_liberacao = caixa(pnl_aguardando_liberacao_preco,
                                            QStringLiteral("cb_somente_aguardando_liberacao"),
                                            QStringLiteral(
                                                "Somente Pedidos aguardando li&beração de preço"),
                                            false);
    aguardando->addWidget(cb_somente_aguardando_liberacao);

    cxButton1 = botao(Panel2, QStringLiteral("cxButton1"), QStringLiteral("Salvar"));
    cxButton1->hide();
    b_SelecionarTodos = botao(Panel2,
                              QStringLiteral("b_SelecionarTodos"),
                              QStringLiteral("Selecionar Todos"));
    b_DesmarcarTodos = botao(Panel2,
                             QStringLiteral("b_DesmarcarTodos"),
                             QStringLiteral("Desmarcar Todos"));
    b_InverterSelecao = botao(Panel2,
                              QStringLiteral("b_InverterSelecao"),
                              QStringLiteral("Inverter Seleção"));
    b_Expandir = botao(Panel2, QStringLiteral("b_Expandir"), QStringLiteral("Expandir Ítens"));
    b_Retrair = botao(Panel2, QStringLiteral("b_Retrair"), QStringLiteral("Retrair Ítens"));
    auto *linha3 = new QHBoxLayout;
    painel->addLayout(linha3);
    for (QPushButton *b :
         {b_SelecionarTodos, b_DesmarcarTodos, b_InverterSelecao, b_Expandir, b_Retrair})
        linha3->addWidget(b);
    // beside the selection buttons, where the row has room for it
    linha3->addWidget(pnl_aguardando_liberacao_preco);
    linha3->addStretch(1);
    Cliente->addWidget(Panel2);

    using Self = TF_DigitacaoPedido;
    // The combos use activated, which Qt emits when the user picks an entry, even the current one,
    // but not when the code changes the index. preencheEmpresas and SelecionaEmpresa can therefore
    // move ComboEmpresa without starting a search.
    erp::ui::bind(ComboCampo, &QComboBox::activated, this, &Self::ComboCampoCloseUp);
    erp::ui::bind(ComboEmpresa, &QComboBox::activated, this, [this](int indice) {
        // Moves Q_Empresa to the picked company before the search runs, so that the name caption
        // and the fields read from that query already belong to the company being listed.
        SelecionaEmpresa(ComboEmpresa->itemData(indice).isValid()
                             ? Value::fromVariant(ComboEmpresa->itemData(indice))
                             : Value());
        ComboEmpresaCloseUp();
    });
    erp::ui::bind(ComboPeriodo, &QComboBox::activated, this, &Self::ComboPeriodoCloseUp);
    // textEdited reports the user's typing but not setText, so a value put in by a search dialog
    // does not run Word_SearchChange. The upper-case rule below uses textChanged and so covers
    // both cases.
    erp::ui::bind(Word_Search, &QLineEdit::textEdited, this, &Self::Word_SearchChange);
    erp::ui::bind(Word_Search, &QLineEdit::textChanged, this, [this](const QString &texto) {
        // The box keeps what is typed in upper case.
        const QString maiusculo = texto.toUpper();
        // setText emits textChanged again, and this test ends the recursion: on the second pass
        // the text already equals its upper-case form. setText also sends the cursor to the end,
        // so its position is saved and put back, which keeps typing in the middle of the text
        // possible.
        if (maiusculo != texto) {
            const int cursor = Word_Search->cursorPosition();
            Word_Search->setText(maiusculo);
            Word_Search->setCursorPosition(cursor);
        }
    });
    Word_Search->installEventFilter(this);
    setExitHandler(Word_Search, [this] { Word_SearchExit(); });
    erp::ui::bind(btnPesquisaCliente, &QToolButton::clicked, this, &Self::btnPesquisaClienteClick);
    erp::ui::bind(btnPesqEquipeVendas, &QToolButton::clicked, this, &Self::btnPesqEquipeVendasClick);
    erp::ui::bind(btnPesqRegiaoVenda, &QToolButton::clicked, this, &Self::btnPesqRegiaoVendaClick);
    erp::ui::bind(cbSituacoes, &QCheckBox::clicked, this, &Self::cbSituacoesClick);
    erp::ui::bind(cb_somente_aguardando_liberacao,
                  &QCheckBox::clicked,
                  this,
                  &Self::cb_somente_aguardando_liberacaoClick);
    erp::ui::bind(cxButton1, &QPushButton::clicked, this, &Self::cxButton1Click);
    erp::ui::bind(b_SelecionarTodos, &QPushButton::clicked, this, &Self::b_SelecionarTodosClick);
    erp::ui::bind(b_DesmarcarTodos, &QPushButton::clicked, this, &Self::b_DesmarcarTodosClick);
    erp::ui::bind(b_InverterSelecao, &QPushButton::clicked, this, &Self::b_InverterSelecaoClick);
    erp::ui::bind(b_Expandir, &QPushButton::clicked, this, &Self::b_ExpandirClick);
    erp::ui::bind(b_Retrair, &QPushButton::clicked, this, &Self::b_RetrairClick);
}

bool TF_DigitacaoPedido::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Word_Search) {
        // Entering the box is noticed here and not by a signal; the handlers run inside guard
        // because they are called from Qt's event delivery.
        if (event->type() == QEvent::FocusIn)
            erp::ui::guard([this] { Word_SearchEnter(); });
        if (event->type() == QEvent::KeyPress) {
            auto *tecla = static_cast<QKeyEvent *>(event);
            int key = tecla->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) {
                erp::ui::guard([&] { Word_SearchKeyDown(key); });
                // A handler that sets the key to 0 has the event swallowed. Word_SearchKeyDown
                // leaves the key as it is, so after the search Tab still moves the focus, which in
                // turn leads to Word_SearchExit.
                if (key == 0)
                    return true;
            }
        }
    }
    return TF_EntryGrid5::eventFilter(watched, event);
}

void TF_DigitacaoPedido::criaGrade()
{
    view_Pedido = new erp::ui::Grid(this, erp::ui::Grid::Kind::BandedTableView);
    view_Pedido->setObjectName(QStringLiteral("view_Pedido"));
    // The three members name one and the same grid, so a change made through one of them shows in
    // the others.
    grd_Pedido = view_Pedido;
    cxGridBandTV = view_Pedido;
    Cliente->addWidget(view_Pedido, 1);

    // addBand returns the index that the column table below refers to, so the bands must be
    // created before that table. The first and last have no caption.
    const int fixaEsquerda = view_Pedido->addBand(QString());
    const int pedido = view_Pedido->addBand(QStringLiteral("Pedido"));
    const int condicoes = view_Pedido->addBand(QStringLiteral("Condições Comerciais"));
    const int cliente = view_Pedido->addBand(QStringLiteral("Cliente"));
    const int faturamento = view_Pedido->addBand(QStringLiteral("Faturamento"));
    const int criacao = view_Pedido->addBand(QStringLiteral("Criação"));
    const int alteracao = view_Pedido->addBand(QStringLiteral("Alteração"));
    const int cancelamento = view_Pedido->addBand(QStringLiteral("Cancelamento"));
    const int fixaDireita = view_Pedido->addBand(QString());
    struct Coluna
    {
        int banda;
        const char *campo;
        const char *titulo;
        // A second section after the semicolon formats negative values: with ",0.00;(,0.00)" an
        // amount below zero is shown in parentheses and without a minus sign. An empty mask sets
        // no special format.
        const char *mascara;
    };
    const Coluna colunas[] = {
        {fixaEsquerda, "CODIGO_EMPRESA", "Emp.", ""},
        {fixaEsquerda, "NUMERO_PEDIDO", "Nº Pedido", ""},
        {fixaEsquerda, "SITUACAO_PED", "Situação", ""},
        {pedido, "SEQUENCIAL_CATEGORIA_PEDIDO", "Categoria", ""},
        {pedido, "SEQUENCIAL_ROMANEIO", "Romaneio", ""},
        {pedido, "DATA_ENTREGA", "Data Entrega", "dd/mm/yyyy"},
        {pedido, "CODIGO_CLIENTE", "Cliente", ""},
        {pedido, "NOME_CLIENTE", "Nome", ""},
        {pedido, "PESO", "Peso Total", ",0.000;(,0.000)"},
        {pedido, "TOTAL_DESCONTOS", "Desconto", ",0.00;(,0.00)"},
        {pedido, "VALOR_TOTAL_GRID", "Valor Total", ",0.00;(,0.00)"},
        {condicoes, "CODIGO_REPRESENTANTE", "Agente Vendas", ""},
        {condicoes, "NOME_FANTASIA_REPRESENTANTE", "Nome", ""},
        {condicoes, "DESCRICAO_TABELA_PRECO", "Tabela de Preço", ""},
        {condicoes, "DESCRICAO_CONDICAO_PAGAMENTO", "Condição Pagamento", ""},
        {condicoes, "DESCRICAO_ESPECIE_COBRANCA", "Espécie Cobrança", ""},
        {cliente, "TIPO_PESSOA", "Tipo Pessoa", ""},
        {cliente, "CGC_CLIENTE", "CNPJ/CPF", ""},
        {cliente, "CLIENTE_CEP", "CEP", ""},
        {cliente, "CLIENTE_CIDADE", "Cidade", ""},
        {cliente, "CLIENTE_UF", "UF", ""},
        {cliente, "REGIAO_VENDA", "Região de Venda", ""},
        {faturamento, "MODELO_NF", "Modelo", ""},
        {faturamento, "ESPECIE", "Espécie", ""},
        {faturamento, "NR_NF", "Nota Fiscal", ""},
        {faturamento, "SERIE", "Série", ""},
        {faturamento, "DATA_FATURAMENTO", "Data", "dd/mm/yyyy"},
        {faturamento, "SITUACAO_NF", "Situação", ""},
        {criacao, "USUARIO_CRIACAO", "Usuário", ""},
        {criacao, "DATA_CRIACAO_TRATADA", "Data", "dd/mm/yyyy hh:mm"},
        {alteracao, "USUARIO_ALTERACAO", "Usuário", ""},
        {alteracao, "DATA_ALTERACAO", "Data", "dd/mm/yyyy hh:mm"},
        {cancelamento, "USUARIO_CANCELAMENTO", "Usuário", ""},
        {cancelamento, "DATA_CANCELAMENTO", "Data", ""},
        {fixaDireita, "SELECIONA", "Imprime", ""},
    };
    // Texts are read whole: their columns are as wide as such a text (design pixels); numbers
    // and dates widen to their figures by themselves.
    const std::map<QString, int> larguras = {
        {QStringLiteral("NOME_CLIENTE"), 200},
        {QStringLiteral("NOME_FANTASIA_REPRESENTANTE"), 150},
        {QStringLiteral("DESCRICAO_TABELA_PRECO"), 140},
        {QStringLiteral("DESCRICAO_CONDICAO_PAGAMENTO"), 140},
        {QStringLiteral("DESCRICAO_ESPECIE_COBRANCA"), 120},
        {QStringLiteral("CGC_CLIENTE"), 110},
        {QStringLiteral("CLIENTE_CEP"), 70},
        {QStringLiteral("CLIENTE_CIDADE"), 130},
        {QStringLiteral("REGIAO_VENDA"), 130},
        {QStringLiteral("USUARIO_CRIACAO"), 90},
        {QStringLiteral("USUARIO_ALTERACAO"), 90},
        {QStringLiteral("USUARIO_CANCELAMENTO"), 90},
        {QStringLiteral("DATA_CRIACAO_TRATADA"), 130},
        {QStringLiteral("SITUACAO_PED"), 90},
    };
    for (const Coluna &c : colunas) {
        const QString campo = QString::fromUtf8(c.campo);
        // A field without an entry in larguras gets -1 and so no width of its own: NOME_CLIENTE is
        // created with 200, PESO with -1.
        const auto largura = larguras.find(campo);
        erp::ui::GridColumn *col = view_Pedido->addColumn(campo,
                                                          QString::fromUtf8(c.titulo),
                                                          largura == larguras.end()
                                                              ? -1
                                                              : largura->second,
                                                          QStringLiteral("view_Pedido") + campo);
        col->setBand(c.banda);
        col->setDisplayFormat(QString::fromUtf8(c.mascara));
    }
    view_Pedido->setBandHeadersVisible(true);
    erp::ui::GridColumn *marca = view_Pedido->columnByField(QStringLiteral("SELECIONA"));
    // The values 1 and 0 are the same ones that marcaPedidos writes, so marks set by hand and by
    // the selection buttons look and compare alike.
    marca->setCheckBox(Value(1), Value(0));
    marca->setEditing(erp::ui::ColumnEditing::Editable);
    view_Pedido->setFooterVisible(true);
    view_Pedido->columnByField(QStringLiteral("PESO"))
        ->setFooterSummary(erp::ui::SummaryKind::Sum, QStringLiteral(",0.000"));
    view_Pedido->columnByField(QStringLiteral("TOTAL_DESCONTOS"))
        ->setFooterSummary(erp::ui::SummaryKind::Sum, QStringLiteral(",0.00"));
    erp::ui::GridColumn *valor = view_Pedido->columnByField(QStringLiteral("VALOR_TOTAL_GRID"));
    valor->setFooterSummary(erp::ui::SummaryKind::Sum, QStringLiteral(",0.00"));
    // The cells show VALOR_TOTAL_GRID while the footer adds up VALOR_TOTAL, so the order statement
    // has to supply both fields.
    valor->setFooterField(QStringLiteral("VALOR_TOTAL"));
    // The order count under the number: "N Pedidos", nothing for none.
    erp::ui::GridColumn *numero = view_Pedido->columnByField(QStringLiteral("NUMERO_PEDIDO"));
    // The sections stand for positive, negative and zero. A sum of 12 gives "12 Pedidos"; a sum of
    // 0 goes to the "#" section, which prints no digit and leaves the footer blank.
    numero->setFooterSummary(erp::ui::SummaryKind::Sum, QStringLiteral(",0' Pedidos';;#"));
    numero->setFooterField(QStringLiteral("QTD_PEDIDOS"));
    view_Pedido->columnByField(QStringLiteral("CODIGO_EMPRESA"))
        ->setFooterCaption(QStringLiteral("Quantidade->"));
    // Odd rows in the form's second content style.
    view_Pedido->setAlternatingRowColors(true);
    QPalette p = view_Pedido->palette();
    p.setColor(QPalette::AlternateBase, QColor(244, 244, 244));
    view_Pedido->setPalette(p);
    view_Pedido->setDataSet(MainTable);

    // The item query fetches the items of all listed orders at once, and the grid gives an order
    // the rows whose SEQUENCIAL_PEDIDO equals its own. Both datasets must therefore keep this key
    // column.
    view_Pedido->setDetail(Q_ItemPedido,
                           QStringLiteral("SEQUENCIAL_PEDIDO"),
                           QStringLiteral("SEQUENCIAL_PEDIDO"));
    // The leading 0 is there because the table reuses Coluna; detail columns are added without a
    // band.
    const Coluna itens[] = {
        {0, "CODIGO_PRODUTO", "Produto", ""},
        {0, "NOME", "Descrição", ""},
        {0, "QUANTIDADE", "Quantidade", ",0.000;(,0.000)"},
        {0, "PESO_LIQUIDO", "Peso", ",0.000;(,0.000)"},
        {0, "TIPO_UNIDADE", "Und.", ""},
        {0, "VALOR_UNITARIO", "Unitário", ",0.00;(,0.00)"},
        {0, "VALOR_TOTAL", "Total", ",0.00;(,0.00)"},
        {0, "QUANTIDADE_ORIGINAL", "Qtde Original", ",0.000;(,0.000)"},
    };
    for (const Coluna &c : itens) {
        const QString campo = QString::fromUtf8(c.campo);
        erp::ui::GridColumn *coluna = view_Pedido->addDetailColumn(campo,
                                                                   QString::fromUtf8(c.titulo),
                                                                   QStringLiteral("view_ItemPedido")
                                                                       + campo);
        coluna->setDisplayFormat(QString::fromUtf8(c.mascara));
        // Sums under each order's items: total, quantity, weight and quantity first ordered.
        if (campo == QStringLiteral("VALOR_TOTAL"))
            coluna->setFooterSummary(erp::ui::SummaryKind::Sum, QStringLiteral(",0.00"));
        else if (campo == QStringLiteral("QUANTIDADE") || campo == QStringLiteral("PESO_LIQUIDO")
                 || campo == QStringLiteral("QUANTIDADE_ORIGINAL"))
            coluna->setFooterSummary(erp::ui::SummaryKind::Sum, QStringLiteral(",0.000"));
    }

    view_Pedido->onCustomDrawCell =
        [this](int record, erp::ui::GridColumn *column, erp::ui::CellStyle &style) {
            view_PedidoCustomDrawCell(record, column, style);
        };
    // Tells the form that the open edit is a change of the print mark, which is what keeps the
    // following post from being validated as a change of the order.
    view_Pedido->onEditValueChanged = [this](erp::ui::GridColumn *column) {
        if (column && column->fieldName() == QStringLiteral("SELECIONA"))
            view_PedidoSELECIONAPropertiesEditValueChanged();
    };
    erp::ui::bind(view_Pedido,
                  &erp::ui::Grid::dblClick,
                  this,
                  &TF_DigitacaoPedido::view_PedidoCellDblClick);
}

// The eight boxes that stand for one status each, in display order. cbSituacoes is left out on
// purpose of the loops that use this list: it is derived from these boxes in SituacaoClick and
// drives them in cbSituacoesClick.
QList<QCheckBox *> TF_DigitacaoPedido::caixasSituacao() const
{
    return {cbIncompletos,
            cbPendentes,
            cbAprovados,
            cbEmExpedicao,
            cbFaturados,
            cbCancelados,
            cbReprovados,
            cbExpedidos};
}

// --- lifetime ----------------------------------------------------------------------------------

void TF_DigitacaoPedido::FormCreate()
{
    TF_EntryGrid5::FormCreate();
    // Keeps the item statement with its original join and marker. preparaItens builds its text
    // from this copy, since it needs the join on the order table that it replaces.
    SqlItemPedido = Q_ItemPedido->sqlText();
    Q_Empresa->close();
    Q_Empresa->open();
    // The combo has to be filled before SelecionaEmpresa, which looks for the current company
    // among the combo's entries.
    preencheEmpresas();
    SelecionaEmpresa(EmpresaAtual());
    // Keeps the order statement with its markers still in place. B_LocalizaClick starts from this
    // copy, because a marker that one search has replaced is no longer there for the next.
    MainTableOriginal = MainTable->sqlText();
    F_SEFAZ = erp::ui::create<TF_SEFAZ>(this);
    validarGravacaoPedido = true;
    BuscaPermissaoUsuario();
    B_Cancela->setEnabled(
        Q_VerificaPermissao->fieldByName(QStringLiteral("CANCELAR_PEDIDO")).asInteger() == 1);
    // Opens the parameters of the company on which Q_Empresa now stands, or with a null company
    // when the list is empty. The filter type read below stays an empty text if no parameter row
    // is found.
    abreParametros(Q_Empresa->isEmpty()
                       ? Value()
                       : Q_Empresa->fieldByName(QStringLiteral("CODIGO_EMPRESA")).value());
    vFiltro_digitacao_pedido
        = Q_Parametros->isEmpty()
              ? QString()
              : Q_Parametros->fieldByName(QStringLiteral("filtro_digitacao_pedido")).asString();
    vGerarRomaneioPedido = int(BuscaConfig(QStringLiteral("gerar_romaneio_pedido")).toInt());
    B_Carregamento->setVisible(vGerarRomaneioPedido != 0);
}

void TF_DigitacaoPedido::FormShow()
{
    SqlItemPedido = Q_ItemPedido->sqlText();
    // The state decides what other methods do: under "CA" B_AlteraClick checks the user's
    // permissions, "CO" makes a search send CONSULTA as 1, and under "BO" a new order gets ORIGEM
    // "R".
    origem = QStringLiteral("CA");
    const QDate hoje = DataServidor().date();
    // Both dates start at the day given by DataServidor, the source B_LocalizaClick also uses for
    // "today", so the custom period and the fixed ones agree on the current day.
    Data->setDate(hoje);
    DataFinal->setDate(hoje);
    // The base form's show step, but the list shows no orders until its first search.
    Q_Criterio_Filtro2->open();
    const erp::forms::Direitos direitos = erp::forms::LeDireitos();
    NO_Insert = direitos.NO_Insert;
    NO_Update = direitos.NO_Update;
    NO_Delete = direitos.NO_Delete;
    Ativa_Desativa_Botoes();
    Log.clear();
    MainTable->setParam(QStringLiteral("CODIGO_EMPRESA"), EmpresaSelecionada());
    {
        Query q(&DataBase());
        q.setSql({QStringLiteral(" select /*PRG# 0263*/ controla_numeracao_pedido, "
                                 "calculo_faturamento from nuvra.config_nuvra")});
        q.open();
        // Without a configuration row this is 0, and MainTableAfterInsert then writes no
        // OCORRENCIA_PEDIDO row, which it does for the value 1.
        v_controla_numeracao_pedido = q.isEmpty() ? 0 : int(q.field(0).asInteger());
        vCalculoFaturamento = q.isEmpty() ? QString() : q.field(1).asString();
    }
    Q_Funcionario->close();
    Q_Funcionario->open();
    // Unticked before the panel may be hidden below, because B_LocalizaClick looks at whether this
    // box is enabled and ticked, not at whether it can be seen. A tick left from an earlier
    // showing would go on filtering the list.
    cb_somente_aguardando_liberacao->setChecked(false);
    pnl_aguardando_liberacao_preco->setVisible(
        !Q_Funcionario->isEmpty()
        && Q_Funcionario->fieldByName(QStringLiteral("PERMITE_LIBERAR_PRECO_VENDA")).asInteger()
               == 1);
    ChamadaTelaDetalhe = false;
    try {
        CarregaPreferenciaUsuario(name(), gbSituacoes);
    } catch (...) {
        // the saved filter is a convenience: the list works with the boxes as they are
    }
}

void TF_DigitacaoPedido::FormDestroy()
{
    TF_EntryGrid5::FormDestroy();
    // Set to null after the delete because the destructor calls FormDestroy too: deleting a null
    // pointer does nothing, so running this step twice does no harm.
    delete F_SEFAZ;
    F_SEFAZ = nullptr;
}

// --- companion datasets ------------------------------------------------------------------------

void TF_DigitacaoPedido::BuscaPermissaoUsuario()
{
    // Closed and opened again on each call, so a permission changed in the database during the
    // session counts from the next search or edit on. Callers read the row straight afterwards.
    Q_VerificaPermissao->close();
    Q_VerificaPermissao->setParam(QStringLiteral("USUARIO"), Value(UsuarioBanco()));
    Q_VerificaPermissao->open();
}

// The query is closed first so that the new company takes effect on opening. FormCreate calls this
// for the first company and ComboEmpresaCloseUp for a newly picked one.
void TF_DigitacaoPedido::abreParametros(const Value &empresa)
{
    Q_Parametros->close();
    Q_Parametros->setParam(QStringLiteral("codigo_empresa"), empresa);
    Q_Parametros->open();
}

void TF_DigitacaoPedido::preencheEmpresas()
{
    ComboEmpresa->clear();
    // The rows are read by index and the cursor stays where it is, so filling the combo does not
    // set off Q_EmpresaAfterScroll for the rows it passes.
    const Query &q = *Q_Empresa;
    const int codigo = Q_Empresa->fieldByName(QStringLiteral("CODIGO_EMPRESA")).index();
    const int nome = Q_Empresa->fieldByName(QStringLiteral("RAZAO_SOCIAL")).index();
    for (int r = 0; r < q.recordCount(); ++r)
        ComboEmpresa->addItem(q.valueAt(r, nome).toString(), q.valueAt(r, codigo).toVariant());
    // Qt selects the first entry added to an empty combo by itself. This takes that selection
    // back, so no company counts as chosen until SelecionaEmpresa sets one.
    ComboEmpresa->setCurrentIndex(-1);
}

Value TF_DigitacaoPedido::EmpresaSelecionada() const
{
    // With nothing selected the combo returns an invalid variant, which becomes a null Value, and
    // the company parameter of a search is then null.
    const QVariant v = ComboEmpresa->currentData();
    return v.isValid() ? Value::fromVariant(v) : Value();
}

// Selects the combo entry with this company code and moves Q_Empresa to the same company, which
// brings the dependent caption and flag up to date. If no entry matches, the combo is left without
// a selection and Q_Empresa stays on its row. If a code occurs twice, the last entry wins.
void TF_DigitacaoPedido::SelecionaEmpresa(const Value &empresa)
{
    int indice = -1;
    for (int i = 0; i < ComboEmpresa->count(); ++i)
        if (mesmoValor(Value::fromVariant(ComboEmpresa->itemData(i)), empresa))
            indice = i;
    ComboEmpresa->setCurrentIndex(indice);
    if (indice >= 0 && Q_Empresa->isActive())
        Q_Empresa->locate(QStringLiteral("CODIGO_EMPRESA"),
                          {Value::fromVariant(ComboEmpresa->itemData(indice))});
}

void TF_DigitacaoPedido::Q_EmpresaAfterScroll()
{
    // Without a company row the caption and the flag keep their last values, as there is nothing
    // to derive them from.
    if (!Q_Empresa->isActive() || Q_Empresa->isEmpty())
        return;
    if (erp::ui::GridColumn *nome = view_Pedido
                                        ? view_Pedido->columnByField(QStringLiteral("NOME_CLIENTE"))
                                        : nullptr)
        nome->setCaption(nomePorRazaoSocial() ? QStringLiteral("Razão Social")
                                              : QStringLiteral("Nome Fantasia"));
    ProcessoSimplificadoExpedicaoManual
        = Q_Empresa->fieldByName(QStringLiteral("EXPEDICAO_MANUAL_SIMPLIFICADA")).asInteger() != 0;
}

// True when the company's setting is "R"; any other value, or no company row at all, means the
// trade name. The grid caption, the client description in Word_SearchExit and the client dialog
// all ask this method, so they show the same kind of name.
bool TF_DigitacaoPedido::nomePorRazaoSocial() const
{
    return Q_Empresa->isActive() && !Q_Empresa->isEmpty()
           && Q_Empresa->fieldByName(QStringLiteral("tipo_nome_cliente")).asString()
                  == QStringLiteral("R");
}

void TF_DigitacaoPedido::setFiltroDigitacaoPedido(const QString &tipo)
{
    vFiltro_digitacao_pedido = tipo;
}

void TF_DigitacaoPedido::visualizaPedido(bool ativa)
{
    ModoVisualizacaoPedido = ativa;
}

// The team code typed in the search box, or "0" when another field is chosen. With the team field
// chosen and the box empty it returns an empty text, so the caller has to treat both as no team,
// as MainTableAfterInsert does.
QString TF_DigitacaoPedido::EqpVenda()
{
    if (ComboCampo->currentIndex() == CampoEquipe)
        return Word_Search->text().trimmed();
    return QStringLiteral("0");
}

// Unlike EqpVenda, this also returns "0" for an empty box, because MainTableAfterInsert converts
// the result to an integer and an empty text would be refused there.
QString TF_DigitacaoPedido::RegVenda()
{
    if (ComboCampo->currentIndex() == CampoRegiao && !Word_Search->text().trimmed().isEmpty())
        return Word_Search->text().trimmed();
    return QStringLiteral("0");
}

void TF_DigitacaoPedido::Registra_Log_Nuvra(QString &log, const QString &action, const QString &form)
{
    // With auditing off the method returns before the last line, so the text in log is still there
    // for the caller afterwards.
    if (BuscaConfig(QStringLiteral("ativa_log_auditoria")).toInt() != 1)
        return;
    // The row goes in on its own: inside another action's open transaction it rides on a
    // savepoint and commits with that action, never in its middle; a failure undoes only the row.
    try {
        DataBase().transact([&] {
            DataBase()
                .exec(QStringLiteral(
                          "INSERT /*PRG #0263*/ INTO NUVRA.LOG_NUVRA (USUARIO, DATA, FORM, ACTION, "
                          "OBSERVACAO) VALUES (CAST(session_user AS varchar), localtimestamp(0), "
                          "$1, $2, $3)"),
                      {form, action, log});
        });
    } catch (...) {
        // the audit row never stops the action it records
    }
    // The text is emptied after a failed insert as well, so it is not written again together with
    // a later action.
    log.clear();
}

// --- search --------------------------------------------------------------------------------------

void TF_DigitacaoPedido::B_LocalizaClick()
{
    // The rest of the search runs in a fixed order: check the input, close the list, restore the
    // original statement, fill the markers, bind the values, open. Everything that can refuse the
    // user's input comes before the close.
    TF_EntryGrid5::B_LocalizaClick();
    // A combo without a selection gives -1; the clamp turns that into 0, the order number, so the
    // table is never read outside its bounds.
    const int campo = std::clamp(ComboCampo->currentIndex(), 0, int(std::size(Campos)) - 1);
    const CampoPesquisa &c = Campos[campo];
    // The operator reaches the statement only as one of the list's own texts.
    const auto conhecido = std::find_if(std::begin(Operadores),
                                        std::end(Operadores),
                                        [this](const char *o) {
                                            return ComboOperador->currentText()
                                                   == QString::fromUtf8(o);
                                        });
    if (conhecido == std::end(Operadores))
        throw erp::Error(QStringLiteral("Operador de pesquisa inválido: \"%1\".")
                             .arg(ComboOperador->currentText()));
    const QString operador = QString::fromUtf8(*conhecido);
    const bool like = operador == QStringLiteral("Contendo")
                      || operador == QStringLiteral("Iniciado")
                      || operador == QStringLiteral("Finalizado");
    QString valor = Word_Search->text().trimmed();
    // Decided before a team value is reduced to its digits. A text such as "ABC" for the team
    // leaves no digits, but it still counts as typed and is refused below instead of starting a
    // search without the condition.
    const bool comTexto = !valor.isEmpty();
    if (campo == CampoEquipe)
        valor = SomenteNumeros(valor);

    // A number the field needs is checked before anything changes, so a refused search keeps the
    // list as it was.
    Value parametro;
    if (comTexto) {
        const QString nomeCampo = QString::fromUtf8(c.nome);
        auto recusa = [&] {
            erp::ui::messageDlg(QStringLiteral(
                                    "O valor \"%1\" não é um número válido para o campo \"%2\".")
                                    .arg(Word_Search->text().trimmed(), nomeCampo),
                                Icon::Warning,
                                {Result::Ok});
            // The user has already seen the message, so the search ends with Abort and no second
            // error text. This happens before MainTable is closed.
            throw erp::Abort();
        };
        if (campo == CampoEquipe && valor.isEmpty())
            recusa();
        if (like) {
            // The typed text "12" becomes "%12%" for "Contendo", "12%" for "Iniciado" and "%12"
            // for "Finalizado". The pattern is bound as a value and does not become part of the
            // statement.
            const QString padrao = operador == QStringLiteral("Contendo")
                                       ? QStringLiteral("%") + valor + QStringLiteral("%")
                                   : operador == QStringLiteral("Iniciado")
                                       ? valor + QStringLiteral("%")
                                       : QStringLiteral("%") + valor;
            parametro = Value(padrao);
        } else if (c.valorTexto) {
            // Bound as text so that leading zeros survive: as a number, "012" would turn into 12
            // and no longer match the stored text.
            parametro = Value(valor);
        } else {
            double numero = 0;
            if (!erp::parseFloat(valor, numero))
                recusa();
            // Whole numbers below 1e15 are bound as integers; a double holds whole numbers of that
            // size exactly, so nothing is lost in the conversion. "123" is bound as the integer
            // 123, while a value such as 12.5 stays a floating-point number.
            parametro = numero == std::trunc(numero) && std::abs(numero) < 1e15
                            ? Value(qint64(numero))
                            : Value(numero);
        }
    }

    MainTable->close();
    // Brings back the markers that an earlier search replaced. Without this, the old conditions
    // would remain and the new ones would have no place to go.
    MainTable->setSqlText(MainTableOriginal);
    if (comTexto) {
        const QString coluna = QString::fromUtf8(c.coluna);
        const QString expressao = like && c.numerico
                                      ? QStringLiteral("CAST(%1 AS text)").arg(coluna)
                                      : coluna;
        // For order number 123 with "=" this gives " AND PEDIDO.NUMERO_PEDIDO = :VALOR_PESQUISA ";
        // with "Contendo" it gives " AND CAST(PEDIDO.NUMERO_PEDIDO AS text) LIKE :VALOR_PESQUISA
        // ". The spaces around it keep the text apart from what stands next to the marker.
        const QString condicao = QStringLiteral(" AND ") + expressao + QLatin1Char(' ')
                                 + (like ? QStringLiteral("LIKE") : operador)
                                 + QStringLiteral(" :VALOR_PESQUISA ");
        SubstituiMarcadorSQL(*MainTable, QString::fromUtf8(c.marcador), condicao);
        MainTable->setParam(QStringLiteral("VALOR_PESQUISA"), parametro);
    }

    // A typed order or romaneio number is looked for in all dates and statuses. Word_SearchChange
    // uses the same condition to grey out those filters, so the two must be changed together.
    const bool semPeriodo = comTexto && (campo == CampoNumeroPedido || campo == CampoRomaneio);
    if (!semPeriodo) {
        SubstituiMarcadorSQL(*MainTable, QStringLiteral("/*FILTRO_DATA*/"), FiltroData);
        MainTable->setParam(QStringLiteral("TIPO_DATA"), Value(ComboTipoData->currentIndex()));
        const QDate hoje = DataServidor().date();
        // Qt counts Monday as 1 and Sunday as 7, so this goes back to the Monday of the current
        // week: on a Wednesday 1 - 3 = -2 days, on a Monday 0, on a Sunday -6.
        const QDate inicioSemana = hoje.addDays(1 - hoje.dayOfWeek());
        const QDate inicioMes = PrimeiroDiaMes(dia(hoje)).date();
        QDate de = hoje;
        QDate ate = hoje;
        // Both ends start as today and a case moves only what differs: this week and this month
        // change the start and still end today. "Hoje" has no case and falls to the default.
        switch (ComboPeriodo->currentIndex()) {
        case 1:
            de = ate = hoje.addDays(-1);
            break;
        case 2:
            de = inicioSemana;
            break;
        case 3: {
            // The Sunday before this week's Monday ends last week, and the same formula finds its
            // Monday. On a Wednesday this week began 2 days ago, so last week runs from 9 days ago
            // to 3 days ago.
            const QDate domingo = inicioSemana.addDays(-1);
            de = domingo.addDays(1 - domingo.dayOfWeek());
            ate = domingo;
            break;
        }
        case 4:
            de = inicioMes;
            break;
        case 5:
            // The day before the first of this month is the last day of the previous one, whatever
            // its length and also across a change of year; the start is then the first day of that
            // same month.
            ate = inicioMes.addDays(-1);
            de = PrimeiroDiaMes(dia(ate)).date();
            break;
        case 6:
            // The two dates are taken as entered. If the start lies after the end, no order
            // satisfies both conditions and the list is empty.
            de = Data->date();
            ate = DataFinal->date();
            break;
        default:
            break;
        }
        MainTable->setParam(QStringLiteral("DATA"), Value(dia(de)));
        // Bound as midnight of the last day. The filter adds one day and compares with "<", so an
        // order from any hour of that day is still found.
        MainTable->setParam(QStringLiteral("DATA_FINAL"), Value(dia(ate)));

        // Status filter: one bound text per ticked box; none or all ticked filters nothing.
        const std::pair<QCheckBox *, const char *> situacoes[] = {
            {cbIncompletos, "Incompleto"},
            {cbPendentes, "Pendente"},
            {cbExpedidos, "Expedido"},
            {cbEmExpedicao, "Em Expedição"},
            {cbAprovados, "Aprovado"},
            {cbCancelados, "Cancelado"},
            {cbFaturados, "Faturado"},
            {cbReprovados, "Reprovado"},
        };
        QStringList marcadas;
        for (const auto &[box, texto] : situacoes)
            if (box->isChecked())
                marcadas << QString::fromUtf8(texto);
        // With Pendente and Aprovado ticked the condition is "SITUACAO_PED IN ( :SITUACAO_1,
        // :SITUACAO_2 )", and the texts are bound in the same order by the second loop. The texts
        // of the table above must match the values SITUACAO_PED holds, including accents.
        if (!marcadas.isEmpty() && marcadas.size() < int(std::size(situacoes))) {
            QStringList nomes;
            for (int i = 0; i < marcadas.size(); ++i)
                nomes << QStringLiteral(":SITUACAO_%1").arg(i + 1);
            SubstituiMarcadorSQL(*MainTable,
                                 QStringLiteral("/*FILTRO_SITUACAO*/"),
                                 QStringLiteral(" AND (SITUACAO_PED IN ( ")
                                     + nomes.join(QStringLiteral(", ")) + QStringLiteral(" ) ) "));
            for (int i = 0; i < marcadas.size(); ++i)
                MainTable->setParam(QStringLiteral("SITUACAO_%1").arg(i + 1), Value(marcadas[i]));
        }
    }
    // The box counts only while it is enabled. When a typed order or romaneio number has disabled
    // the filters, 0 is sent even if the box is still ticked.
    MainTable->setParam(QStringLiteral("SOMENTE_AGUARDANDO_LIBERACAO"),
                        Value(cb_somente_aguardando_liberacao->isEnabled()
                                      && cb_somente_aguardando_liberacao->isChecked()
                                  ? 1
                                  : 0));
    BuscaPermissaoUsuario();
    MainTable->setParam(QStringLiteral("CONSULTA"), Value(origem == QStringLiteral("CO") ? 1 : 0));
    // Region and team are sent as 0 in these parameters; when the user searches by one of them,
    // the value reaches the statement through the condition and VALOR_PESQUISA instead.
    MainTable->setParam(QStringLiteral("REGIAO_VENDA"), Value(0));
    MainTable->setParam(QStringLiteral("CODIGO_EQUIPE_VENDA"), Value(0));
    MainTable->setParam(QStringLiteral("CODIGO_EMPRESA"), EmpresaSelecionada());
    MainTable->open();
    MainTable->first();
    // Cancelling depends on the first listed row: it is off for an empty list or when that row's
    // SITUACAO is "C", and otherwise follows the user's CANCELAR_PEDIDO permission, which was read
    // again just before the open.
    if (MainTable->isEmpty()
        || MainTable->fieldByName(QStringLiteral("SITUACAO")).asString() == QStringLiteral("C"))
        B_Cancela->setEnabled(false);
    else
        B_Cancela->setEnabled(
            !Q_VerificaPermissao->isEmpty()
            && Q_VerificaPermissao->fieldByName(QStringLiteral("CANCELAR_PEDIDO")).asInteger() == 1);
}

// Switches the period, status and price-release filters together. This does more than grey them
// out, since B_LocalizaClick ignores the price-release box while it is disabled.
void TF_DigitacaoPedido::habilitaFiltros(bool habilita)
{
    const QList<QWidget *> controles = {lblPeriodo,
                                        ComboTipoData,
                                        ComboPeriodo,
                                        Data,
                                        DataFinal,
                                        lblA,
                                        cb_somente_aguardando_liberacao,
                                        gbSituacoes};
    for (QWidget *w : controles)
        w->setEnabled(habilita);
    cbSituacoes->setEnabled(habilita);
    for (QCheckBox *box : caixasSituacao())
        box->setEnabled(habilita);
}

void TF_DigitacaoPedido::ComboCampoCloseUp()
{
    // The text and the descriptions belong to the previous field: a client code left in the box
    // would otherwise be searched as a region or a team.
    Word_Search->clear();
    lbCliente->clear();
    lbEquipeVendas->clear();
    lbRegiaoVenda->clear();
    const int campo = ComboCampo->currentIndex();
    pnPesqCliente->setVisible(campo == CampoCliente);
    pnPesqEquipeVendas->setVisible(campo == CampoEquipe);
    pnPesqRegiaoVenda->setVisible(campo == CampoRegiao);
    // Needed here because clear() does not emit textEdited, so Word_SearchChange does not run and
    // filters disabled for the previous field would stay disabled.
    habilitaFiltros(true);
    ComboOperador->setCurrentIndex(3);
    setActiveControl(Word_Search);
}

// The list is searched again at once for the new company, and then its commercial parameters
// replace the previous company's, ready for the delivery limit and the alerts of a new order.
void TF_DigitacaoPedido::ComboEmpresaCloseUp()
{
    B_LocalizaClick();
    abreParametros(EmpresaSelecionada());
}

void TF_DigitacaoPedido::ComboPeriodoCloseUp()
{
    const bool personalizado = ComboPeriodo->currentIndex() == 6;
    pnData->setVisible(personalizado);
    // The cast gives both branches of the conditional the same pointer type. For a custom period
    // the focus goes to the first date, for the others it stays on the combo.
    setActiveControl(personalizado ? static_cast<QWidget *>(Data) : ComboPeriodo);
}

void TF_DigitacaoPedido::Word_SearchChange()
{
    const int campo = ComboCampo->currentIndex();
    // The same test as semPeriodo in B_LocalizaClick: the filters are greyed exactly while a
    // search would ignore them, and come back as soon as the box is emptied.
    const bool semPeriodo = (campo == CampoNumeroPedido || campo == CampoRomaneio)
                            && !Word_Search->text().trimmed().isEmpty();
    habilitaFiltros(!semPeriodo);
}

void TF_DigitacaoPedido::Word_SearchEnter()
{
    // Reads the permissions before a region or team is typed; when the box is left, the region
    // lookup takes VISUALIZAR_PEDIDOS from this query.
    const int campo = ComboCampo->currentIndex();
    if (campo == CampoEquipe || campo == CampoRegiao)
        BuscaPermissaoUsuario();
}

// Shows the description that belongs to the typed code. It changes neither the typed text nor the
// list, so an unknown code just leaves the label blank here.
void TF_DigitacaoPedido::Word_SearchExit()
{
    const QString texto = Word_Search->text().trimmed();
    switch (ComboCampo->currentIndex()) {
    case CampoCliente: {
        double codigo = 0;
        if (texto.isEmpty() || !erp::parseFloat(texto, codigo)) {
            lbCliente->clear();
            break;
        }
        // Looks the client up by code and takes the legal or the trade name, whichever the
        // selected company's setting asks for.
        lbCliente->setText(BuscaValorChave(QStringLiteral("NUVRA_FIN.CLIENTE"),
                                           nomePorRazaoSocial() ? QStringLiteral("RAZAO_SOCIAL")
                                                                : QStringLiteral("NOME_FANTAZIA"),
                                           QStringLiteral("CODIGO_CLIENTE"),
                                           QString(),
                                           Value(codigo))
                               .toString());
        break;
    }
    case CampoEquipe: {
        double codigo = 0;
        Value descricao;
        // The lookup is limited to teams the session user belongs to, so the code of another team
        // leaves the label empty, just as an unknown code or a text that is no number does.
        if (erp::parseFloat(texto, codigo)) {
            Query q(&DataBase());
            q.setSql(
                {QStringLiteral("SELECT /*PRG# 0263*/ EV.DESCRICAO FROM NUVRA_VEN.EQUIPE_VENDA EV "
                                "JOIN NUVRA_VEN.EQUIPE_VENDA_USUARIO EVU ON EVU.ID_EQUIPE_VENDA = "
                                "EV.ID_EQUIPE_VENDA "
                                "WHERE EVU.USERNAME = CAST(session_user AS varchar) AND "
                                "EV.CODIGO_EQUIPE_VENDA = :CODIGO")});
            q.setParam(QStringLiteral("CODIGO"), Value(codigo));
            q.open();
            if (!q.isEmpty())
                descricao = q.field(0).value();
        }
        lbEquipeVendas->setText(descricao.toString());
        break;
    }
    case CampoRegiao: {
        double codigo = 0;
        if (texto.isEmpty() || !erp::parseFloat(texto, codigo)) {
            lbRegiaoVenda->clear();
            break;
        }
        // Without a permission row the answer is false, and the lookup below goes through
        // REGIAO_USUARIO, so a name appears only for regions linked to the session user.
        const bool todas = !Q_VerificaPermissao->isActive() || Q_VerificaPermissao->isEmpty()
                               ? false
                               : Q_VerificaPermissao
                                         ->fieldByName(QStringLiteral("VISUALIZAR_PEDIDOS"))
                                         .asInteger()
                                     != 0;
        Query q(&DataBase());
        if (todas)
            q.setSql({QStringLiteral("SELECT /*PRG# 0263*/ NOME FROM NUVRA_FIN.REGIAO_VENDA WHERE "
                                     "SEQUENCIAL_REGIAO_VENDA = :REGIAO")});
        else
            q.setSql({QStringLiteral("SELECT /*PRG# 0263*/ RV.NOME FROM NUVRA_FIN.REGIAO_VENDA RV "
                                     "JOIN NUVRA_FIN.REGIAO_USUARIO RU ON "
                                     "RU.SEQUENCIAL_REGIAO_VENDA = RV.SEQUENCIAL_REGIAO_VENDA "
                                     "WHERE RU.USUARIO = CAST(session_user AS varchar) AND "
                                     "RV.SEQUENCIAL_REGIAO_VENDA = :REGIAO")});
        q.setParam(QStringLiteral("REGIAO"), Value(qint64(codigo)));
        q.open();
        // This label is more than display: MainTableAfterInsert copies its text into REGIAO_VENDA
        // of a new order.
        lbRegiaoVenda->setText(q.isEmpty() ? QString() : q.field(0).asString());
        break;
    }
    default:
        break;
    }
}

void TF_DigitacaoPedido::Word_SearchKeyDown(int &Key)
{
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter && Key != Qt::Key_Tab)
        return;
    // An empty box starts no search from the keyboard, so a user can tab through it without
    // reloading the list. The search button still works without a text.
    if (Word_Search->text().trimmed().isEmpty())
        return;
    B_LocalizaClick();
    // Opens the order directly when the search could mean just one: by order number, with "=", and
    // exactly one row found. With "Contendo" a single hit is only shown in the list.
    if (!ChamadaTelaDetalhe && ComboCampo->currentIndex() == CampoNumeroPedido
        && ComboOperador->currentText() == QStringLiteral("=") && MainTable->recordCount() == 1)
        B_Altera->Click();
}

void TF_DigitacaoPedido::btnPesquisaClienteClick()
{
    const QString sql = nomePorRazaoSocial()
                            ? QStringLiteral("SELECT DISTINCT CODIGO_CLIENTE \"Código\", "
                                             "RAZAO_SOCIAL \"Razão Social\" FROM NUVRA_FIN.CLIENTE")
                            : QStringLiteral(
                                "SELECT DISTINCT CODIGO_CLIENTE \"Código\", NOME_FANTAZIA \"Nome "
                                "Fantasia\" FROM NUVRA_FIN.CLIENTE");
    const Value v = F_PesquisaGlobal5->Open(sql, 1, 2, 1, pgWordSearch, QString());
    // A null result means nothing was picked, and the text and its description stay as they were.
    if (v.isNull())
        return;
    Word_Search->setText(v.toString());
    // Called by hand because setting the text does not make the box lose the focus, and it is the
    // exit handler that fills in the description. The other two search dialogs do the same.
    Word_SearchExit();
}

void TF_DigitacaoPedido::btnPesqEquipeVendasClick()
{
    const Value v = F_PesquisaGlobal5->Open(
        QStringLiteral(
            "SELECT DISTINCT EV.CODIGO_EQUIPE_VENDA \"Código\", EV.DESCRICAO \"Descrição\" "
            "FROM NUVRA_VEN.EQUIPE_VENDA EV JOIN NUVRA_VEN.EQUIPE_VENDA_USUARIO EVU "
            "ON EVU.ID_EQUIPE_VENDA = EV.ID_EQUIPE_VENDA "
            "WHERE EVU.USERNAME = CAST(session_user AS varchar) ORDER BY 2"),
        1,
        2,
        1,
        pgWordSearch,
        QString());
    if (v.isNull())
        return;
    Word_Search->setText(v.toString());
    Word_SearchExit();
}

void TF_DigitacaoPedido::btnPesqRegiaoVendaClick()
{
    BuscaPermissaoUsuario();
    const bool todas = !Q_VerificaPermissao->isEmpty()
                       && Q_VerificaPermissao->fieldByName(QStringLiteral("VISUALIZAR_PEDIDOS"))
                                  .asInteger()
                              != 0;
    // Users with VISUALIZAR_PEDIDOS choose from all regions; for the others the join with
    // REGIAO_USUARIO limits the choice to their own. Word_SearchExit applies the same distinction
    // when it looks up the name.
    const QString regioes
        = todas ? QStringLiteral(
              "SELECT DISTINCT RV.SEQUENCIAL_REGIAO_VENDA, RV.NOME FROM NUVRA_FIN.REGIAO_VENDA RV")
                : QStringLiteral(
                    "SELECT DISTINCT RV.SEQUENCIAL_REGIAO_VENDA, RV.NOME FROM "
                    "NUVRA_FIN.REGIAO_VENDA RV "
                    "JOIN NUVRA_FIN.REGIAO_USUARIO RU ON RU.SEQUENCIAL_REGIAO_VENDA = "
                    "RV.SEQUENCIAL_REGIAO_VENDA WHERE RU.USUARIO = CAST(session_user AS varchar)");
    const Value v = F_PesquisaGlobal5->Open(
        QStringLiteral("SELECT 0 \"Código\", '< Todas >' \"Nome\" UNION ALL SELECT * FROM (")
            + regioes + QStringLiteral(") R"),
        1,
        2,
        1,
        pgWordSearch,
        QString());
    if (v.isNull())
        return;
    Word_Search->setText(v.toString());
    Word_SearchExit();
}

// --- status boxes --------------------------------------------------------------------------------

void TF_DigitacaoPedido::SituacaoClick(QCheckBox *box)
{
    const QSignalBlocker bloqueio(cbSituacoes);
    // Keeps cbSituacoes in step with the single boxes: clearing one of them clears it, and ticking
    // the last one missing ticks it again. The list itself is not searched again until the next
    // search.
    if (!box->isChecked())
        cbSituacoes->setChecked(false);
    const QList<QCheckBox *> caixas = caixasSituacao();
    if (std::all_of(caixas.begin(), caixas.end(), [](QCheckBox *c) { return c->isChecked(); }))
        cbSituacoes->setChecked(true);
}

void TF_DigitacaoPedido::cbSituacoesClick()
{
    // setChecked emits no clicked signal, so SituacaoClick does not run in between and cannot
    // change cbSituacoes while it is being copied to the others.
    for (QCheckBox *box : caixasSituacao())
        box->setChecked(cbSituacoes->isChecked());
}

void TF_DigitacaoPedido::cb_somente_aguardando_liberacaoClick()
{
    // Unlike the status boxes, this filter takes effect at once.
    B_LocalizaClick();
}

void TF_DigitacaoPedido::cxButton1Click()
{
    if (erp::ui::messageDlg(QStringLiteral("Deseja salvar as personalização de filtros da tela?"),
                            Icon::Confirmation,
                            {Result::Yes, Result::No})
        != Result::Yes)
        return;
    // Saved under the form's name for the boxes inside gbSituacoes; FormShow loads them with the
    // same two arguments, so both calls have to stay alike.
    SalvaPreferenciaUsuario(name(), gbSituacoes);
}

// Takes the row colour from the text colour of the status's own box, so the panel serves as the
// legend of the list and the colours are kept in one place. The text must match exactly; an
// unknown status gives an invalid colour, which the caller leaves unused.
QColor TF_DigitacaoPedido::CorSituacao(const QString &situacao) const
{
    const std::pair<const char *, QCheckBox *> caixas[] = {
        {"Pendente", cbPendentes},
        {"Incompleto", cbIncompletos},
        {"Em Expedição", cbEmExpedicao},
        {"Expedido", cbExpedidos},
        {"Aprovado", cbAprovados},
        {"Cancelado", cbCancelados},
        {"Faturado", cbFaturados},
        {"Reprovado", cbReprovados},
    };
    for (const auto &[texto, box] : caixas)
        if (situacao == QString::fromUtf8(texto))
            return box->palette().color(QPalette::WindowText);
    return {};
}

void TF_DigitacaoPedido::view_PedidoCustomDrawCell(int record,
                                                   erp::ui::GridColumn *,
                                                   erp::ui::CellStyle &style)
{
    // The selection colours win over the status colour, which could be hard to read on the dark
    // background.
    if (style.selected) {
        style.text = QColor(255, 255, 255);
        style.background = QColor(10, 36, 106);
        return;
    }
    // The status is read by record index, without moving the dataset, because drawing visits many
    // rows while the current one must stay put. A negative record is no data row and keeps its
    // default style.
    const erp::db::Field *situacao = MainTable->findField(QStringLiteral("SITUACAO_PED"));
    if (!situacao || record < 0)
        return;
    const QColor cor = CorSituacao(MainTable->valueAt(record, situacao->index()).toString());
    if (cor.isValid())
        style.text = cor;
}

// --- print marks and items -----------------------------------------------------------------------

void TF_DigitacaoPedido::view_PedidoSELECIONAPropertiesEditValueChanged()
{
    // Comes after MainTableBeforeEdit has cleared the flag for this edit, so the post that follows
    // is taken as a change of the mark alone.
    vSelecao = true;
}

// Applies novaMarca to the mark of each row the grid shows. Keys and marks are copied first,
// because the edits below move the dataset's current row; the rows are then found again by key.
// Returns at once if no search has been opened yet.
void TF_DigitacaoPedido::marcaPedidos(const std::function<Value(const Value &)> &novaMarca)
{
    if (!MainTable->isActive())
        return;
    const int chave = MainTable->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).index();
    const int marca = MainTable->fieldByName(QStringLiteral("SELECIONA")).index();
    const int registro = MainTable->recNo();
    // The grid's rows, read before any mark changes, in the grid's order.
    std::vector<std::pair<Value, Value>> linhas;
    for (const int r : view_Pedido->shownRecords())
        linhas.emplace_back(MainTable->valueAt(r, chave), MainTable->valueAt(r, marca));
    MainTable->disableControls();
    // Its destructor does the clean-up on each way out, including an exception from a post. It
    // goes back to the row that was current before it enables the controls, so the grid does not
    // follow the moves in between, and guard keeps an exception from leaving the destructor.
    struct Fim
    {
        TF_DigitacaoPedido *f;
        int registro;
        ~Fim()
        {
            f->vSelecao = false;
            erp::ui::guard([this] {
                if (registro >= 0 && registro < f->MainTable->recordCount())
                    f->MainTable->setRecNo(registro);
            });
            f->MainTable->enableControls();
        }
    } fim{this, registro};
    for (const auto &[pedido, atual] : linhas) {
        const Value nova = novaMarca(atual);
        // A row that already has the wanted mark is neither edited nor posted.
        if (mesmoValor(nova, atual))
            continue;
        if (!MainTable->locate(QStringLiteral("SEQUENCIAL_PEDIDO"), {pedido}))
            continue;
        MainTable->edit();
        MainTable->fieldByName(QStringLiteral("SELECIONA")).setValue(nova);
        // Must stand between edit() and post(): edit() runs MainTableBeforeEdit, which clears the
        // flag, and MainTableAfterPost clears it again, so it has to be set anew for each row.
        vSelecao = true;
        MainTable->post();
    }
}

void TF_DigitacaoPedido::b_SelecionarTodosClick()
{
    marcaPedidos([](const Value &) { return Value(1); });
}

void TF_DigitacaoPedido::b_DesmarcarTodosClick()
{
    marcaPedidos([](const Value &) { return Value(0); });
}

void TF_DigitacaoPedido::b_InverterSelecaoClick()
{
    // A mark of 1 becomes 0, and whatever is not 1 becomes 1.
    marcaPedidos([](const Value &atual) { return Value(atual.toInt() == 1 ? 0 : 1); });
}

void TF_DigitacaoPedido::b_ExpandirClick()
{
    view_Pedido->expandAll();
}

void TF_DigitacaoPedido::b_RetrairClick()
{
    view_Pedido->collapseAll();
}

void TF_DigitacaoPedido::view_PedidoCellDblClick()
{
    B_Altera->Click();
}

// --- order query events ----------------------------------------------------------------------------

void TF_DigitacaoPedido::MainTableAfterOpen()
{
    TF_EntryGrid5::MainTableAfterOpen();
    const std::pair<const char *, const char *> formatos[] = {
        {"DESCONTO_PROMOCIONAL", ",0.000000"},
        {"DESCONTO_ESPECIAL", ",0.00"},
        {"DESCONTO_DUPLICATA", ",0.00"},
        {"VALOR_FRETE", ",0.00"},
    };
    // findField is used so that a column absent from the statement is skipped instead of raising
    // an error.
    for (const auto &[campo, mascara] : formatos)
        if (erp::db::Field *f = MainTable->findField(QString::fromUtf8(campo)))
            f->setDisplayFormat(QString::fromUtf8(mascara));
    // With no orders there is nothing to ask for, and closing the query removes the items of the
    // previous list.
    if (MainTable->isEmpty()) {
        Q_ItemPedido->close();
        return;
    }
    const int chave = MainTable->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).index();
    const int situacao = MainTable->fieldByName(QStringLiteral("SITUACAO")).index();
    // The company comes from the current row, which right after opening is the first, as row 0 is
    // in MainTableAnswer. If the two calls passed different values, the statement sent ahead would
    // not be the one opened here.
    preparaItens(
        *Q_ItemPedido,
        [&](int r) { return MainTable->valueAt(r, chave); },
        [&](int r) { return MainTable->valueAt(r, situacao); },
        MainTable->recordCount(),
        MainTable->fieldByName(QStringLiteral("CODIGO_EMPRESA")).value());
    // The same text and values as the prefetch of MainTableAnswer: the server's answer is taken.
    Q_ItemPedido->open();
}

void TF_DigitacaoPedido::MainTableAnswer(const erp::db::Result &resposta)
{
    // The item query depends only on the listed orders' keys and statuses and the first order's
    // company, all in the answer: it is sent now, and the server works on it while the order rows
    // are read and the grid is laid out (MainTableAfterOpen then takes its answer).
    const auto coluna = [&](QLatin1String nome) {
        // Compared without regard to case, because PostgreSQL returns unquoted column names in
        // lower case. A name that is not found gives -1.
        for (int c = 0; c < resposta.columnCount(); ++c)
            if (resposta.columnName(c).compare(nome, Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    };
    const int chave = coluna(QLatin1String("SEQUENCIAL_PEDIDO"));
    const int situacao = coluna(QLatin1String("SITUACAO"));
    const int empresa = coluna(QLatin1String("CODIGO_EMPRESA"));
    // Sending ahead only saves time. Without rows or without one of the three columns it is left
    // out, and MainTableAfterOpen handles the items as usual.
    if (chave < 0 || situacao < 0 || empresa < 0 || resposta.rowCount() == 0)
        return;
    // Sent through a query of its own, built by the same routine: the item query keeps its rows
    // (and the time their release takes) until the statement is on its way.
    Query envio(&DataBase());
    preparaItens(
        envio,
        [&](int r) { return resposta.value(r, chave); },
        [&](int r) { return resposta.value(r, situacao); },
        resposta.rowCount(),
        resposta.value(0, empresa));
    envio.prefetch();
}

// Builds the item statement for a set of orders. The two functions supply key and status by row
// number, so the same code serves the raw server answer and the opened dataset and gives the same
// text and values for both. It leaves the query closed with its parameters set; the caller opens
// or prefetches it.
void TF_DigitacaoPedido::preparaItens(Query &itens,
                                      const std::function<Value(int)> &pedido,
                                      const std::function<Value(int)> &situacao,
                                      int pedidos,
                                      const Value &empresa)
{
    std::vector<Value> chaves;
    std::vector<Value> situacoes;
    for (int r = 0; r < pedidos; ++r) {
        // An order with a null key is left out together with its status, so both arrays keep the
        // same length and their positions still match.
        if (Value v = pedido(r); !v.isNull()) {
            chaves.push_back(std::move(v));
            situacoes.push_back(situacao(r));
        }
    }
    QString texto = SqlItemPedido;
    // replace() would do nothing if the join were written differently, and the statement would
    // then not be tied to the listed orders. The error makes a change to the item text show up at
    // once.
    if (!texto.contains(JuncaoPedido))
        throw erp::Error(QStringLiteral("A consulta dos itens não junta o pedido como esperado."));
    texto.replace(JuncaoPedido, JuncaoPedidosListados);
    itens.close();
    itens.setSqlText(texto);
    SubstituiMarcadorSQL(itens, QStringLiteral("/*FILTRO*/"), QString());
    // The whole list travels as one text parameter that the join casts to an array, so the
    // statement text stays the same for 1 or 500 orders.
    itens.setParam(QStringLiteral("PEDIDOS_LISTADOS"), Value(erp::db::pg::arrayLiteral(chaves)));
    itens.setParam(QStringLiteral("SITUACOES_LISTADAS"),
                   Value(erp::db::pg::arrayLiteral(situacoes)));
    // Null because the orders come from the two arrays and no single order is asked for.
    itens.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), Value());
    itens.setParam(QStringLiteral("CODIGO_EMPRESA"), empresa);
}

void TF_DigitacaoPedido::MainTableAfterInsert()
{
    IndiceDolarTabela = 0;
    Log.clear();
    const Value empresa = EmpresaSelecionada();
    QString sequencia;
    {
        Query q(&DataBase());
        q.setSql({QStringLiteral(" select /*PRG# 0263*/ sq_pedido from nuvra_ven.parametros "),
                  QStringLiteral("  where codigo_empresa = :codigo_empresa ")});
        q.setParam(QStringLiteral("codigo_empresa"), empresa);
        q.open();
        sequencia = q.isEmpty() ? QString() : q.field(0).asString();
    }
    // Orders are numbered by the sequence named in the company's parameters; without a row or a
    // name there, the general order sequence is used.
    if (sequencia.trimmed().isEmpty())
        sequencia = QStringLiteral("Nuvra_Ven.SQ_Pedido");
    vExibirQtdeNegociadaMixProduto = false;
    vQtdeNegociadaPorItem = false;

    auto campo = [this](const char *nome) -> erp::db::Field & {
        return MainTable->fieldByName(QString::fromUtf8(nome));
    };
    // The number is taken when the row is inserted and not when it is saved, so an order that is
    // given up leaves a gap in the numbering. It becomes both the key and, as text, the order
    // number.
    const double sequencial = ProximoSequencial(sequencia);
    campo("SEQUENCIAL_PEDIDO").setValue(Value(qint64(sequencial)));
    campo("CODIGO_EMPRESA").setValue(empresa);
    campo("USUARIO_DIGITACAO").setValue(Value(UsuarioBanco()));
    bool regiaoOk = false;
    // Gives 0 when the list was not searched by region. A text that is no whole number, such as
    // "12A", stops the insert with an error naming the text.
    const qint64 regiao = RegVenda().toLongLong(&regiaoOk);
    if (!regiaoOk)
        throw erp::Error(QStringLiteral("'%1' não é um valor inteiro válido").arg(RegVenda()));
    campo("SEQUENCIAL_REGIAO_VENDA").setValue(Value(regiao));
    const QString equipe = EqpVenda().trimmed();
    // The searched team is taken over only when the filter setting is "E" and a team was really
    // typed; an empty text and "0" both mean none. The team's ID is looked up from its code.
    if (vFiltro_digitacao_pedido == QStringLiteral("E") && !equipe.isEmpty()
        && equipe != QStringLiteral("0")) {
        campo("CODIGO_EQUIPE_VENDA").setValue(Value(equipe));
        campo("ID_EQUIPE_VENDA")
            .setValue(BuscaValorChave(QStringLiteral("NUVRA_VEN.EQUIPE_VENDA"),
                                      QStringLiteral("ID_EQUIPE_VENDA"),
                                      QStringLiteral("CODIGO_EQUIPE_VENDA"),
                                      QString(),
                                      Value(equipe)));
        campo("DESCRICAO_EQUIPE_VENDA").setValue(Value(lblEqpVenda->text()));
    }
    const QDateTime agora = DataServidor();
    const QDate hoje = agora.date();
    campo("MERCADO").setValue(Value("I"));
    campo("SITUACAO").setValue(Value("A"));
    campo("DATA_CHEGADA").setValue(Value(dia(hoje)));
    campo("CRIACAO").setValue(Value(agora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))));
    // The later of today and the first date of the panel: with tomorrow in Data the order is dated
    // tomorrow, with yesterday it is dated today.
    campo("DATA_EMISSAO").setValue(Value(dia(hoje >= Data->date() ? hoje : Data->date())));
    campo("PERCENTUAL_FATURAMENTO").setValue(Value("0"));
    campo("PERCENTUAL_RECEBIMENTO").setValue(Value("0"));
    campo("NUMERO_PEDIDO").setValue(Value(QString::number(qint64(sequencial))));
    campo("ORDEM_CARREGAMENTO").setValue(Value(0));
    campo("REGIAO_VENDA").setValue(Value(lbRegiaoVenda->text()));
    campo("TIPO_FRETE").setValue(Value("C"));
    for (const char *zero : {"DESCONTO_PROMOCIONAL",
                             "DESCONTO_ESPECIAL",
                             "DESCONTO_DUPLICATA",
                             "PEDIDO_PLATAFORMA",
                             "VALOR_FRETE",
                             "DISTRIBUICAO_REDE",
                             "FECHADO",
                             "COBRAR_FRETE_VENDA",
                             "REENTREGA"})
        campo(zero).setValue(Value(0));
    campo("SITUACAO_PED").setValue(Value("Incompleto"));
    // Default freight mode of the selected company, or null when no company row is at hand.
    campo("CODIGO_MODALIDADE_FRETE")
        .setValue(Q_Empresa->isActive() && !Q_Empresa->isEmpty()
                      ? Q_Empresa->fieldByName(QStringLiteral("codigo_modalidade_frete")).value()
                      : Value());
    campo("DESCRICAO_CARTAO_SITUACAO").setValue(Value("Aguardando geração do link."));
    if (origem == QStringLiteral("BO") && CODIGO_CLIENTE_REFATURAMENTO > 0)
        campo("CODIGO_ENTIDADE_CLIENTE").setValue(Value(CODIGO_CLIENTE_REFATURAMENTO));
    if (origem == QStringLiteral("BO"))
        campo("ORIGEM").setValue(Value("R"));
    // Runs as a direct statement at insert time and not with the order's post; the key drawn above
    // links the row to the order.
    if (v_controla_numeracao_pedido == 1)
        DataBase().exec(
            QStringLiteral(
                "INSERT INTO NUVRA_VEN.OCORRENCIA_PEDIDO (ID_OCORRENCIA_PEDIDO, SEQUENCIAL_PEDIDO, "
                "CODIGO_EMPRESA, DATA_ULT_ALTERACAO, STATUS_PEDIDO, USUARIO_ULT_ALT_PEDIDO, "
                "STATUS_FATURAMENTO, DATA_PEDIDO) VALUES "
                "(nextval('nuvra_ven.sq_ocorrencia_pedido'), "
                "$1, $2, localtimestamp(0), 0, CAST(session_user AS varchar), 0, "
                "localtimestamp(0))"),
            {Value(qint64(sequencial)), empresa});
    // The alerts come last, when the defaults are already filled in, and they do not change the
    // new row.
    verificaPedidoPedentes();
    verificaPedidoEntregaFutura();
}

void TF_DigitacaoPedido::MainTableBeforeEdit()
{
    // An edit counts as a change of the order unless the mark code says otherwise afterwards, so a
    // flag left over from an earlier mark cannot switch validation off.
    vSelecao = false;
}

void TF_DigitacaoPedido::MainTableBeforeDelete()
{
    // Removes the rows that refer to this order before the order itself is deleted; the key is
    // still readable at this point because the event comes first.
    Query q(&DataBase());
    q.setSql({QStringLiteral(" delete from nuvra_mat.inutilizacao_nfe "),
              QStringLiteral("       where sequencial_pedido = :sequencial_pedido ")});
    q.setParam(QStringLiteral("sequencial_pedido"),
               MainTable->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value());
    q.execSql();
}

void TF_DigitacaoPedido::MainTableAfterCancel()
{
    if (Q_Observacoes->isActive())
        Q_Observacoes->cancelUpdates();
}

void TF_DigitacaoPedido::MainTableBeforePost()
{
    // A post that only moves a print mark, or one made with validation off, is not validated.
    if (vSelecao || !validarGravacaoPedido)
        return;
    // Both checks run before the row is written, so an exception from either of them stops the
    // post.
    validaCadastroPedido(*MainTable);
    validaFaturamentoPedido(*MainTable);
}

void TF_DigitacaoPedido::MainTableAfterPost()
{
    // The post of a print mark ends here: the flag is used up so that the next post is validated
    // again, and the steps meant for a saved order are left out.
    if (vSelecao) {
        vSelecao = false;
        return;
    }
    if (!validarGravacaoPedido)
        return;
    TF_EntryGrid5::MainTableAfterPost();
    if (TF_DigitacaoPedidoDetalhe *janela = F_DigitacaoPedidoDetalhe) {
        janela->TravaTabelaPreco();
        // With the box ticked the delivery date is checked against the limit. Otherwise the focus
        // goes to the first control that can take it: the conditions are tried in turn and stop at
        // the first success, and PageControl1 comes last.
        if (janela->CheckBox1->isChecked()) {
            VerificaLimiteDataEntrega(
                MainTable->fieldByName(QStringLiteral("CODIGO_EMPRESA")).value(),
                MainTable->fieldByName(QStringLiteral("DATA_EMISSAO")).asDateTime().date(),
                MainTable->fieldByName(QStringLiteral("DATA_ENTREGA")).asDateTime().date());
        } else if (!janela->focaSePuder(janela->DBEdit1)
                   && !janela->focaSePuder(janela->dbEquipeVenda)
                   && !janela->focaSePuder(janela->Panel_AgenteCliente)) {
            janela->focaSePuder(janela->PageControl1);
        }
    }
    vSelecao = false;
}

void TF_DigitacaoPedido::VerificaLimiteDataEntrega(const Value &empresa,
                                                   const QDate &emissao,
                                                   const QDate &entrega)
{
    if (!Q_Parametros->isActive())
        Q_Parametros->open();
    const bool uteis = !Q_Parametros->isEmpty()
                       && Q_Parametros->fieldByName(QStringLiteral("tipo_dias_maximo_entrega"))
                                  .asString()
                              == QStringLiteral("U");
    // Without a parameter row the limit is 0 days, and then only a delivery on the day of emission
    // passes the test below.
    const qint64 dias = Q_Parametros->isEmpty()
                            ? 0
                            : Q_Parametros->fieldByName(QStringLiteral("dias_maximo_entrega"))
                                  .asInteger();
    QDate limite = emissao;
    if (!uteis) {
        // Plain calendar days: 5 days allow a delivery up to and including the fifth day after the
        // emission.
        limite = emissao.addDays(dias);
    } else if (entrega.isValid()) {
        // One working day at a time, as the company's calendar extends a due date.
        Query q(&DataBase());
        q.setSqlText(QStringLiteral(
            "select nuvra_fin.pkg_financeiro__vencimento_prorrogado(:codigo_empresa, :data) data"));
        // Each round takes the day after the last result and lets the database move it to a
        // working day. If the calendar moves Saturday to Monday, 2 days from a Friday give Monday
        // first and then Tuesday. Simply adding the days and moving the end once would count the
        // weekend as working days.
        for (qint64 i = 0; i < dias; ++i) {
            q.close();
            q.setParam(QStringLiteral("codigo_empresa"), empresa);
            q.setParam(QStringLiteral("data"), Value(QDateTime(limite.addDays(1), QTime())));
            q.open();
            limite = q.field(0).asDateTime().date();
        }
    }
    // A ticked box without a date is refused as a date before the emission would be: the limit
    // is asked for, and the order would otherwise go without one.
    if (!entrega.isValid() || entrega > limite || emissao > entrega) {
        erp::ui::messageDlg(
            QStringLiteral("Data de Entrega ultrapassou o limite permitido de ")
                + QString::number(dias) + QStringLiteral(" dias")
                + (uteis ? QStringLiteral(" úteis") : QString())
                + QStringLiteral("! Verificar o Parametro \"Dias Máximo Entrega\" nos cadastro de "
                                 "Parametro Comercial!"),
            Icon::Error,
            {Result::Ok});
        // Ends the action without a further message, since the user has just seen why.
        erp::abort();
    }
}

// --- alerts of a new order -------------------------------------------------------------------------

namespace {

// The user's own orders still open: his staff row's entity is the order agent's entity.
const char *const PedidosDoUsuario = R"(  FROM NUVRA_VEN.PEDIDO P
  JOIN NUVRA_FIN.REPRESENTANTE R ON R.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE
  JOIN NUVRA_VEN.ENTIDADE E ON E.ID_ENTIDADE = R.ID_ENTIDADE
  JOIN NUVRA_RH.FUNCIONARIO F ON F.ID_ENTIDADE = E.ID_ENTIDADE AND F.USERNAME = CAST(session_user AS varchar)
 WHERE P.SITUACAO IN ('E', 'A')
   AND P.SEQUENCIAL_ROMANEIO IS NULL
   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA)";

} // namespace

void TF_DigitacaoPedido::verificaPedidoPedentes()
{
    if (!Q_Parametros->isActive())
        Q_Parametros->open();
    // The alert is shown only for companies whose parameter asks for it; without a parameter row
    // there is none.
    if (Q_Parametros->isEmpty()
        || Q_Parametros->fieldByName(QStringLiteral("EMITIR_ALERTA_PEDIDO_PENDENTE")).asInteger()
               != 1)
        return;
    Query q(&DataBase());
    // Days left before cancellation: delivery date, or emission date if there is none, plus the
    // tolerance, minus today. The tolerance is the agent's exception, else the company's value,
    // else 0. With a date 3 days ago and 5 days allowed the result is 2; with a date 10 days ago
    // it would be -5, which GREATEST raises to 0.
    q.setSqlText(
        QStringLiteral(
            "SELECT /*PRG# 0263*/ GREATEST(EXTRACT(EPOCH FROM (COALESCE(P.DATA_ENTREGA, "
            "P.DATA_EMISSAO) "
            "+ COALESCE(COALESCE((SELECT X.DIAS_CANCELAMENTO FROM "
            "NUVRA_VEN.PARAMETROS_EXCECAO_AGENTE_CAN X "
            "WHERE X.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE AND X.CODIGO_EMPRESA = "
            "P.CODIGO_EMPRESA), "
            "(SELECT PA.DIAS_CANCELAMENTO_PEDIDO FROM NUVRA_VEN.PARAMETROS PA WHERE "
            "PA.CODIGO_EMPRESA = "
            "P.CODIGO_EMPRESA)), 0) * INTERVAL '1 day' - CAST(:HOJE AS timestamp))) / 86400, 0) "
            "AS DIAS_CANCELAMENTO_AUTOMATICO\n")
        + QString::fromUtf8(PedidosDoUsuario)
        + QStringLiteral("\n   AND P.DATA_EMISSAO < CAST(:HOJE AS timestamp)"));
    q.setParam(QStringLiteral("CODIGO_EMPRESA"),
               Q_Empresa->isEmpty()
                   ? Value()
                   : Q_Empresa->fieldByName(QStringLiteral("CODIGO_EMPRESA")).value());
    // Midnight of today, so the comparison with the emission date leaves out orders entered today.
    q.setParam(QStringLiteral("HOJE"), Value(dia(DataServidor().date())));
    q.open();
    if (q.isEmpty())
        return;
    QString texto = QStringLiteral(
        "Atenção! Existem pedidos pendentes digitados em dias anteriores, verifique para "
        "atualizar as infromações.");
    // The number of days is added only when the company cancels orders automatically. It is taken
    // from the first row returned, although several orders may be pending.
    if (Q_Parametros->fieldByName(QStringLiteral("CANCELAR_AUT_PEDIDOS")).asInteger() == 1)
        texto += QStringLiteral(" Não havendo atualizações o pedido será cancelado em ")
                 + erp::floatToStr(q.field(0).asFloat()) + QStringLiteral(" dias!");
    erp::ui::messageDlg(texto, Icon::Warning, {Result::Ok});
}

void TF_DigitacaoPedido::verificaPedidoEntregaFutura()
{
    if (!Q_Parametros->isActive())
        Q_Parametros->open();
    if (Q_Parametros->isEmpty()
        || Q_Parametros->fieldByName(QStringLiteral("EMITIR_ALERT_PEDIDO_DT_FUTURA")).asInteger()
               != 1)
        return;
    Query q(&DataBase());
    // One row is enough to know that such an order exists, hence the constant 1 and LIMIT 1. It
    // looks for orders created before today whose delivery date lies after the start of today.
    q.setSqlText(
        QStringLiteral("SELECT /*PRG# 0263*/ 1\n") + QString::fromUtf8(PedidosDoUsuario)
        + QStringLiteral("\n   AND date_trunc('day', P.DATA_CRIACAO) < CAST(:HOJE AS timestamp)"
                         "\n   AND P.DATA_ENTREGA > CAST(:HOJE AS timestamp)\n LIMIT 1"));
    q.setParam(QStringLiteral("CODIGO_EMPRESA"),
               Q_Empresa->isEmpty()
                   ? Value()
                   : Q_Empresa->fieldByName(QStringLiteral("CODIGO_EMPRESA")).value());
    q.setParam(QStringLiteral("HOJE"), Value(dia(DataServidor().date())));
    q.open();
    if (q.isEmpty())
        return;
    erp::ui::messageDlg(
        QStringLiteral("Atenção! Existem pedidos digitados em dias anteriores com data entrega "
                       "futura, verifique os pedidos para evitar futuros problemas!"),
        Icon::Warning,
        {Result::Ok});
}

// --- the order window --------------------------------------------------------------------------

void TF_DigitacaoPedido::executaJanelaPedido(const std::function<void()> &abre)
{
    // The window belongs to this scope, so it is destroyed at the end and also when abre throws.
    // It has to exist before abre runs, because the callbacks reach it through
    // F_DigitacaoPedidoDetalhe.
    std::unique_ptr<TF_DigitacaoPedidoDetalhe> janela(
        erp::ui::create<TF_DigitacaoPedidoDetalhe>(this));
    janela->realiza_consulta = 1;
    janela->btnHabilitaPedido->setEnabled(false);
    abre();
    // The key is read before the list is searched again, since that replaces the rows; locate then
    // goes back to the same order. If the order no longer matches the search, the list stays where
    // the search left it.
    const Value pedido = MainTable->isActive()
                             ? MainTable->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value()
                             : Value();
    localizaDeNovo();
    MainTable->locate(QStringLiteral("SEQUENCIAL_PEDIDO"), {pedido});
}

void TF_DigitacaoPedido::B_NovoClick()
{
    executaJanelaPedido([this] {
        // The two flags are set as opposites before the window starts to work on the row, here for
        // a new order and in B_AlteraClick for a change.
        novo = true;
        altera = false;
        F_DigitacaoPedidoDetalhe->NovoRegistro(*MainTable);
    });
}

void TF_DigitacaoPedido::B_AlteraClick()
{
    TF_EntryGrid5::B_AlteraClick();
    auto texto = [this](const char *campo) {
        return MainTable->fieldByName(QString::fromUtf8(campo)).asString();
    };
    // Composed before the window opens, so the text records the order's client, agent, value and
    // items as they were before the change.
    Log = QStringLiteral("(Alteração): Pedido: ") + texto("NUMERO_PEDIDO")
          + QStringLiteral(" - Usuário: ") + UsuarioBanco() + QStringLiteral("; Data: ")
          + erp::formatDateTime(erp::formatSettings().shortDateFormat, DataServidor())
          + QStringLiteral("; Cliente: ") + texto("CODIGO_CLIENTE") + QStringLiteral("-")
          + texto("NOME_FANTASIA_CLIENTE") + QStringLiteral("; Agente: ")
          + texto("CODIGO_REPRESENTANTE") + QStringLiteral("-")
          + texto("NOME_FANTASIA_REPRESENTANTE") + QStringLiteral("; Valor: ")
          + texto("VALOR_TOTAL") + QStringLiteral("; Cond Pagto: ")
          + texto("CODIGO_CONDICAO_PAGAMENTO") + QStringLiteral("-")
          + texto("DESCRICAO_CONDICAO_PAGAMENTO") + QStringLiteral("; Peso: ") + texto("PESO")
          + QStringLiteral("; Qtde Itens: ") + texto("QUANTIA_ITENS")
          + QStringLiteral("; Categoria Pedido: ") + texto("SEQUENCIAL_CATEGORIA_PEDIDO");
    BuscaPermissaoUsuario();
    executaJanelaPedido([this, &texto] {
        // The permission checks below apply to the "CA" state; from another origin the order goes
        // straight to the window.
        if (origem != QStringLiteral("CA")) {
            F_DigitacaoPedidoDetalhe->AlteraRegistro(*MainTable);
            return;
        }
        auto permissao = [this](const char *campo) {
            return Q_VerificaPermissao->fieldByName(QString::fromUtf8(campo)).asInteger() == 1;
        };
        // An order counts as shipped by its condition text or by a MODO_EMBARQUE above 0; either
        // one is enough.
        const bool expedido = texto("CONDICAO_PEDIDO") == QStringLiteral("EXPEDIDO")
                              || MainTable->fieldByName(QStringLiteral("MODO_EMBARQUE")).asFloat()
                                     > 0;
        QString recusa;
        // A shipped order is judged by ALTERAR_PEDIDOS alone. One not shipped needs
        // ALTERA_PEDIDO_APROVADO only if its category requires approval, its SITUACAO is "A" and
        // it is shown as "Aprovado"; in all other cases nothing is refused here.
        if (expedido && !permissao("ALTERAR_PEDIDOS"))
            recusa = QStringLiteral("ATENÇÃO! Usuário sem permissão para alterar pedido Expedido! "
                                    "Verifique as permissões do funcionário!");
        else if (!expedido && texto("CATG_NECESSITA_APROVACAO") == QStringLiteral("S")
                 && texto("SITUACAO") == QStringLiteral("A")
                 && texto("SITUACAO_PED") == QStringLiteral("Aprovado")
                 && !permissao("ALTERA_PEDIDO_APROVADO"))
            recusa = QStringLiteral("ATENÇÃO! Usuário sem permissão para alterar pedido Aprovado! "
                                    "Verifique as permissões do funcionário!");
        if (!recusa.isEmpty()) {
            erp::ui::messageDlg(recusa, Icon::Warning, {Result::Ok});
            // The return leaves just the callback, so executaJanelaPedido still searches the list
            // again and goes back to this order.
            B_Altera->setEnabled(false);
            return;
        }
        altera = true;
        novo = false;
        F_DigitacaoPedidoDetalhe->AlteraRegistro(*MainTable);
    });
}

void TF_DigitacaoPedido::MainTableNewRecord()
{
    // A row inserted without the order window (by code) has no agent edit to free.
    if (F_DigitacaoPedidoDetalhe)
        F_DigitacaoPedidoDetalhe->DBEdit1->setEnabled(true);
}
