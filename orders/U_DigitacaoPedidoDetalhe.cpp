/*
 * Builds the order window, ties its controls to query fields and prepares it each time an order is
 * shown. The constructor creates the queries before the controls that bind to them, then connects
 * the handlers. Bound controls are listed in m_ligacoes: mostraCampos copies fields into them when
 * data changes, escreveCampo copies typed text back, and m_mostrandoCampos keeps the first from
 * setting off the second. FormShow reads the header row in MainTable and the order list's queries
 * and sets flags, tabs and enabled states in numbered steps, where later steps override earlier
 * ones. FormClose drops the changes of an order that is only shown and otherwise lets the base
 * class decide first.
 */
#include "orders/U_DigitacaoPedidoDetalhe.h"

#include "core/Error.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/PedidoDetalheSql.h"
#include "orders/TravaPedido.h"
#include "orders/U_DigitacaoPedido.h"
#include "price_release/U_LiberacaoPreco.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"
#include "ui/Handlers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QThread>
#include <QToolButton>
#include <QToolTip>

using erp::Value;
using erp::db::DataSetState;
using erp::db::Query;

TF_DigitacaoPedidoDetalhe *F_DigitacaoPedidoDetalhe = nullptr;

namespace {

// The query uses the shared connection and belongs to dono. It comes back closed, so parameters
// and event hooks can still be set before the first open.
Query *consulta(QObject *dono, const QString &nome, const QStringList &texto)
{
    auto *q = new Query(&DataBase(), dono);
    q->setObjectName(nome);
    q->setSql(texto);
    return q;
}

// Unlike the helpers below, this one does not place the panel in its parent's layout; the caller
// does that, mostly through junta. The layout it installs is what lets junta add controls to the
// panel.
QFrame *painel(QWidget *pai, const QString &nome, QBoxLayout::Direction direcao)
{
    auto *p = new QFrame(pai);
    p->setObjectName(nome);
    auto *l = new QBoxLayout(direcao, p);
    l->setContentsMargins(2, 2, 2, 2);
    return p;
}

void junta(QWidget *pai, QWidget *filho, int esticar = 0)
{
    // The cast is unchecked: pai must already have a box layout. A parent without a layout, or
    // with a grid such as Panel4, cannot be used here.
    static_cast<QBoxLayout *>(pai->layout())->addWidget(filho, esticar);
}

QLabel *rotulo(QWidget *pai, const QString &nome, const QString &texto = {})
{
    auto *l = new QLabel(texto, pai);
    l->setObjectName(nome);
    junta(pai, l);
    return l;
}

QLineEdit *edit(QWidget *pai, const QString &nome, int maximo = 0)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    // Zero leaves Qt's own length limit in place.
    if (maximo > 0)
        e->setMaxLength(maximo);
    junta(pai, e);
    return e;
}

QToolButton *busca(QWidget *pai, const QString &nome)
{
    auto *b = new QToolButton(pai);
    b->setObjectName(nome);
    b->setText(QStringLiteral("..."));
    junta(pai, b);
    return b;
}

QPushButton *botao(QWidget *pai, const QString &nome, const QString &texto, const QString &dica = {})
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    b->setToolTip(dica);
    junta(pai, b);
    return b;
}

QCheckBox *caixa(QWidget *pai, const QString &nome, const QString &texto)
{
    auto *c = new QCheckBox(texto, pai);
    c->setObjectName(nome);
    junta(pai, c);
    return c;
}

QPlainTextEdit *memo(QWidget *pai, const QString &nome)
{
    auto *m = new QPlainTextEdit(pai);
    m->setObjectName(nome);
    // Two lines in view where the screen is short (a laptop's); taller with its row.
    m->setMinimumHeight(2 * m->fontMetrics().lineSpacing()
                        + 2 * static_cast<int>(m->document()->documentMargin())
                        + 2 * m->frameWidth());
    junta(pai, m, 1);
    return m;
}

QGroupBox *grupo(QWidget *pai,
                 const QString &nome,
                 const QString &titulo,
                 QBoxLayout::Direction direcao = QBoxLayout::TopToBottom)
{
    auto *g = new QGroupBox(titulo, pai);
    g->setObjectName(nome);
    auto *l = new QBoxLayout(direcao, g);
    // a group of one row keeps it close under its title: the header rows are short of height
    if (direcao == QBoxLayout::LeftToRight)
        l->setContentsMargins(6, 2, 6, 2);
    // The stretch of 1 makes the group share the parent's spare room. criaSituacaoCliente sets it
    // back to 0 for gbConsultaSefaz, which should stay one row high.
    junta(pai, g, 1);
    return g;
}

QWidget *aba(QTabWidget *abas, const QString &nome, const QString &titulo)
{
    auto *w = new QWidget(abas);
    w->setObjectName(nome);
    // Built with the page as parent, the layout installs itself on the page; junta depends on it.
    new QVBoxLayout(w);
    abas->addTab(w, titulo);
    return w;
}

} // namespace

void PostaObservacoesPedido(short operacao)
{
    // FormShow hangs this function on OnCommit. Only operation 0 does anything, and the list must
    // exist, since both the notes query and the log text belong to it.
    if (operacao != 0 || !F_DigitacaoPedido)
        return;
    Query &obs = *F_DigitacaoPedido->Q_Observacoes;
    if (obs.state() == DataSetState::Edit)
        obs.post();
    // The audit row of a change the list prepared goes in with the first save that stores it.
    if (!F_DigitacaoPedido->Log.isEmpty())
        F_DigitacaoPedido->Registra_Log_Nuvra(F_DigitacaoPedido->Log,
                                              QStringLiteral("Alteração"),
                                              QStringLiteral("F_DigitacaoPedido"));
}

TF_DigitacaoPedidoDetalhe::TF_DigitacaoPedidoDetalhe(QObject *owner)
    : TF_DetailGrid5(owner)
{
    setName(QStringLiteral("F_DigitacaoPedidoDetalhe"));
    setCaption(QStringLiteral("Detalhe Pedido"));
    F_DigitacaoPedidoDetalhe = this;
    // The wait is a replaceable function; as set here it blocks the calling thread for the given
    // milliseconds.
    Aguarda = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };

    // The queries have to exist first: criaControles hands them to the grids and to liga, which
    // connects to their signals at once.
    criaConsultas();
    criaControles();

    onCreate = [this] { FormCreate(); };
    onShow = [this] { FormShow(); };
    onClose = [this](erp::ui::CloseAction &action) { FormClose(action); };
    // The window's own exit handler goes on the button, and the menu entry clicks the button, so
    // both ways out set the same flags in B_SairClick.
    B_Sair->OnClick = [this] { B_SairClick(); };
    Sair1->OnClick = [this] { B_Sair->Click(); };
    erp::ui::bind(btnSituacaoPagamento, &QPushButton::clicked, this, [this] {
        btnSituacaoPagamentoClick();
    });
    erp::ui::bind(btnHabilitaPedido, &QPushButton::clicked, this, [this] {
        btnHabilitaPedidoClick();
    });
    erp::ui::bind(btnAtualizaLimiteCredito, &QPushButton::clicked, this, [this] {
        btnAtualizaLimiteCreditoClick();
    });
    erp::ui::bind(B_SolicitaCredito, &QPushButton::clicked, this, [this] {
        B_SolicitaCreditoClick();
    });
    // QCheckBox::clicked comes from the user only. The setChecked call in FormShow therefore does
    // not run CheckBox1Click, and FormShow calls HabilitaDataEntrega itself.
    erp::ui::bind(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    // The box has no entry in m_ligacoes, so its value is written to the header by hand, as 1 or
    // 0, before the dependent controls are adjusted.
    erp::ui::bind(chkCobrarFrete, &QCheckBox::clicked, this, [this] {
        gravaCabecalho(QStringLiteral("COBRAR_FRETE_VENDA"),
                       Value(chkCobrarFrete->isChecked() ? 1 : 0));
        cxDBCheckBox1PropertiesChange();
    });
    // QComboBox::activated is raised by a user's choice, not by setCurrentIndex, so FormShow can
    // select the stored modality without writing to the header. What is stored is the item's data,
    // the code, not the text shown.
    erp::ui::bind(dblkModalidadeFrete, &QComboBox::activated, this, [this](int i) {
        gravaCabecalho(QStringLiteral("CODIGO_MODALIDADE_FRETE"),
                       Value::fromVariant(dblkModalidadeFrete->itemData(i)));
        dblkModalidadeFreteCloseUp();
    });
    setExitHandler(dbEquipeVenda, [this] { dbEquipeVendaExit(); });
    ligaCabecalho();
    // the form filters every event of the application: the customer edit's entry and the item
    // grid's hints arrive through eventFilter

    Q_Item_Pedido->beforeOpen = [this](Query &) { Q_Item_PedidoBeforeOpen(); };
    // The hooks are set before the first open of these queries, which happens when FormShow runs;
    // an open before this point would pass without them.
    Q_Item_Pedido->afterOpen = [this](Query &) { Q_Item_PedidoAfterOpen(); };
    Q_Item_Pedido->afterScroll = [this](Query &) { Q_Item_PedidoAfterScroll(); };
    Q_Peso->afterOpen = [this](Query &) { Q_PesoAfterOpen(); };
    Q_Credito_Cliente->afterOpen = [this](Query &) { Q_Credito_ClienteAfterOpen(); };
    Q_Cliente->afterOpen = [this](Query &) { Q_ClienteAfterOpen(); };
    Q_Categoria->afterOpen = [this](Query &) { Q_CategoriaAfterOpen(); };
    Q_CondicaoDesconto->beforeOpen = [this](Query &) { Q_CondicaoDescontoBeforeOpen(); };
    Q_HistoricoReentrega->beforeOpen = [this](Query &) { Q_HistoricoReentregaBeforeOpen(); };
    Q_ItemComissao->afterOpen = [this](Query &) { Q_ItemComissaoAfterOpen(); };
    LigaEventosItens();
    ligaFechamento();
    LigaEventosCortes();
    LigaEventosLiberacaoPreco();
    LigaEventosRefaturamento();
    ligaDistribuicaoRede();
    // From here on eventFilter may use the controls. Events of the application can reach it while
    // the constructor is still running, when the control pointers are not all set.
    m_construida = true;
}

TF_DigitacaoPedidoDetalhe::~TF_DigitacaoPedidoDetalhe()
{
    // Done while the child queries still exist: QObject deletes its children only in the base
    // destructor, after this body has ended.
    FormDestroy();
    if (F_DigitacaoPedidoDetalhe == this)
        F_DigitacaoPedidoDetalhe = nullptr;
}

void TF_DigitacaoPedidoDetalhe::criaConsultas()
{
    Q_Item_Pedido = consulta(this, QStringLiteral("Q_Item_Pedido"), TextoItemPedido());
    // Changes to items stay in memory until they are applied, using the statements set below;
    // FormDestroy discards whatever is still pending.
    Q_Item_Pedido->setCachedUpdates(true);
    // The index only matters in one country; elsewhere it stays at its design value.
    Q_Item_Pedido->setParam(QStringLiteral("V_INDICE_DOLAR"), Value(0));
    UpdQ_Item_Pedido = new erp::db::UpdateSql(Q_Item_Pedido);
    UpdQ_Item_Pedido->setObjectName(QStringLiteral("UpdQ_Item_Pedido"));
    UpdQ_Item_Pedido->insertSql = TextoInsereItemPedido();
    UpdQ_Item_Pedido->modifySql = TextoAlteraItemPedido();
    UpdQ_Item_Pedido->deleteSql = TextoExcluiItemPedido();
    UpdQ_Item_Pedido->conflictMessage = QString::fromUtf8(TextoRegistroAlterado);
    Q_Item_Pedido->setUpdateObject(UpdQ_Item_Pedido);
    // Serves as a holder of SQL text: step 9 of FormShow copies its text into the item update when
    // the company lets an order item's commission be changed.
    Q_UpdateItemPedido = consulta(this,
                                  QStringLiteral("Q_UpdateItemPedido"),
                                  TextoAlteraItemPedidoComissao());
    Q_Peso = consulta(this, QStringLiteral("Q_Peso"), TextoPeso());
    Q_Credito_Cliente = consulta(this, QStringLiteral("Q_Credito_Cliente"), TextoCreditoCliente());
    // Carries the same text as Q_Credito_Cliente, but the controls are bound to that one. Step 3
    // of FormShow copies this text back into the bound query, so the bindings stay valid whatever
    // text it ran before.
    Q_CreditoCliente = consulta(this, QStringLiteral("Q_CreditoCliente"), TextoCreditoCliente());
    Q_CreditoClienteRPL = consulta(this,
                                   QStringLiteral("Q_CreditoClienteRPL"),
                                   TextoCreditoClienteRPL());
    prcAtualizaHistCreditoCliente = new erp::db::StoredProc(&DataBase(), this);
    prcAtualizaHistCreditoCliente->setObjectName(QStringLiteral("prcAtualizaHistCreditoCliente"));
    prcAtualizaHistCreditoCliente->setStoredProcName(
        QStringLiteral("NUVRA_VEN.ATUALIZA_HIST_CREDITO_CLIENTE"));
    Q_Cliente = consulta(this, QStringLiteral("Q_Cliente"), TextoCliente());
    Q_Entidade = consulta(this, QStringLiteral("Q_Entidade"), TextoEntidade());
    Q_Categoria = consulta(this, QStringLiteral("Q_Categoria"), TextoCategoria());
    Q_LocalEntrega = consulta(this, QStringLiteral("Q_LocalEntrega"), TextoLocalEntrega());
    Q_BuscaSituacao = consulta(this, QStringLiteral("Q_BuscaSituacao"), TextoBuscaSituacao());
    Q_ModalidadePadrao = consulta(this,
                                  QStringLiteral("Q_ModalidadePadrao"),
                                  TextoModalidadePadrao());
    Q_ValidaBotaoSolicitaCredito = consulta(this,
                                            QStringLiteral("Q_ValidaBotaoSolicitaCredito"),
                                            TextoValidaBotaoSolicitaCredito());
    Q_LogoAnaliseCredito = consulta(this,
                                    QStringLiteral("Q_LogoAnaliseCredito"),
                                    TextoLogoAnaliseCredito());
    Q_EspecieCobranca = consulta(this, QStringLiteral("Q_EspecieCobranca"), TextoEspecieCobranca());
    Q_CondicaoDesconto = consulta(this,
                                  QStringLiteral("Q_CondicaoDesconto"),
                                  TextoCondicaoDesconto());
    Q_HistoricoReentrega = consulta(this,
                                    QStringLiteral("Q_HistoricoReentrega"),
                                    TextoHistoricoReentrega());
    Q_ItemComissao = consulta(this, QStringLiteral("Q_ItemComissao"), TextoItemComissao());
    Q_ExcluirPedido = consulta(this, QStringLiteral("Q_ExcluirPedido"), TextoExcluirPedido());
    Q_PPL_TABELA_PRECO = consulta(this, QStringLiteral("Q_PPL_TABELA_PRECO"), TextoPplTabelaPreco());
    Q_ItemDistribuicaoRede = consulta(this,
                                      QStringLiteral("Q_ItemDistribuicaoRede"),
                                      TextoItemDistribuicaoRede());
    // Cached like the items, but with an update statement only: rows of the distribution can be
    // changed through this query, while no insert or delete statement is given.
    Q_ItemDistribuicaoRede->setCachedUpdates(true);
    UPD_ItemDistribuicaoRede = new erp::db::UpdateSql(Q_ItemDistribuicaoRede);
    UPD_ItemDistribuicaoRede->setObjectName(QStringLiteral("UPD_ItemDistribuicaoRede"));
    UPD_ItemDistribuicaoRede->modifySql = TextoAlteraItemDistribuicaoRede();
    Q_ItemDistribuicaoRede->setUpdateObject(UPD_ItemDistribuicaoRede);
    Q_Descontos = consulta(this, QStringLiteral("Q_Descontos"), TextoDescontos());
}

void TF_DigitacaoPedidoDetalhe::criaControles()
{
    B_FecharPedido = new erp::forms::SpeedButton(ToolBar1,
                                                 QStringLiteral("B_FecharPedido"),
                                                 QStringLiteral("&Fechar"),
                                                 QStringLiteral("Fechar Pedido"));
    // Repeated after the new button is added, so that the exit button stays last on the toolbar.
    erp::forms::MoveParaFimDaBarra(B_Sair);

    auto *corpo = new QWidget(this);
    corpo->setObjectName(QStringLiteral("pnlCorpo"));
    auto *corpoLayout = new QHBoxLayout(corpo);
    corpoLayout->setContentsMargins(0, 0, 0, 0);
    Cliente->addWidget(corpo);
    // The header's fields over the registry group, beside the credit column: the header is as
    // high as the taller column, and a laptop's screen leaves the items little height.
    auto *cabecalho = new QWidget(corpo);
    cabecalho->setObjectName(QStringLiteral("pnlCabecalho"));
    auto *cabecalhoLayout = new QVBoxLayout(cabecalho);
    cabecalhoLayout->setContentsMargins(0, 0, 0, 0);
    corpoLayout->addWidget(cabecalho, 1);
    criaCabecalho(cabecalho);
    // Follows criaCabecalho because it also adds the Sefaz group below the panels built there, and
    // precedes the stretch, which has to be the last entry of the column.
    criaSituacaoCliente(corpo, cabecalho);
    // the header's panels start at the top of their column, however tall the credit column is
    cabecalhoLayout->addStretch(1);
    // Must run before criaObservacoes, which binds DBMemo5, the notes box made on the remittance
    // tab.
    criaAbas(this);
    criaObservacoes(this);
    // Codes fit their edits; the descriptions beside them take the rest of the row.
    const int codigo = QFontMetrics(font()).horizontalAdvance(QStringLiteral("00000000000")) + 12;
    for (QLineEdit *e :
         {DBEdit1, DBEdit4, dbEquipeVenda, DBEdit9, DBEdit3, DBEdit5, DBEdit6, DBEdit11})
        e->setFixedWidth(codigo);
    // These four labels stand in rows with a box layout, which the cast requires. The descriptions
    // in Panel4 get their room from the stretch of the grid's columns instead.
    for (QLabel *l :
         {lblNomeRepresentante, lblNomeCliente, lblDescricaoEquipeVenda, lblDescricaoSecao})
        static_cast<QBoxLayout *>(l->parentWidget()->layout())->setStretchFactor(l, 1);
    // What a disabled edit shows stays readable: the order's codes are read there.
    for (QLineEdit *e : findChildren<QLineEdit *>()) {
        QPalette p = e->palette();
        p.setColor(QPalette::Disabled,
                   QPalette::Text,
                   p.color(QPalette::Active, QPalette::WindowText));
        // The search above finds only edits that already exist, so this loop has to stay at the
        // end. pintaEdit later changes just the Base colour of the palette, so the text colour set
        // here survives enabling and disabling.
        e->setPalette(p);
    }
}

void TF_DigitacaoPedidoDetalhe::criaCabecalho(QWidget *pai)
{
    using D = QBoxLayout::Direction;
    Panel_Abaixo_DbEdits = painel(pai, QStringLiteral("Panel_Abaixo_DbEdits"), D::TopToBottom);
    static_cast<QBoxLayout *>(pai->layout())->addWidget(Panel_Abaixo_DbEdits);

    Panel7 = painel(Panel_Abaixo_DbEdits, QStringLiteral("Panel7"), D::LeftToRight);
    junta(Panel_Abaixo_DbEdits, Panel7);
    rotulo(Panel7, QStringLiteral("Label1"), QStringLiteral("Pedido"));
    lblNumeroPedido = rotulo(Panel7, QStringLiteral("lblNumeroPedido"));
    QFont grande = lblNumeroPedido->font();
    grande.setPointSize(grande.pointSize() * 2);
    lblNumeroPedido->setFont(grande);
    txtSituacaoPedido = rotulo(Panel7, QStringLiteral("txtSituacaoPedido"));
    // A label paints no background of its own by default, so a status colour set through its
    // palette would not be seen without this.
    txtSituacaoPedido->setAutoFillBackground(true);
    // A null query means the header or the notes. fonte looks that query up at each use, so
    // controls can be bound here whether or not an order is loaded.
    liga(lblNumeroPedido, nullptr, QStringLiteral("NUMERO_PEDIDO"));
    liga(txtSituacaoPedido, nullptr, QStringLiteral("SITUACAO_PED"));

    Panel_Agente_Cliente = painel(Panel_Abaixo_DbEdits,
                                  QStringLiteral("Panel_Agente_Cliente"),
                                  D::LeftToRight);
    junta(Panel_Abaixo_DbEdits, Panel_Agente_Cliente);
    rotulo(Panel_Agente_Cliente, QStringLiteral("Label2"), QStringLiteral("Região de Venda"));
    lblRegiaoVenda = rotulo(Panel_Agente_Cliente, QStringLiteral("lblRegiaoVenda"));
    rotulo(Panel_Agente_Cliente, QStringLiteral("Label3"), QStringLiteral("Empresa"));
    lblEmpresa = rotulo(Panel_Agente_Cliente, QStringLiteral("lblEmpresa"));
    rotulo(Panel_Agente_Cliente, QStringLiteral("Label4"), QStringLiteral("Data"));
    lblData = rotulo(Panel_Agente_Cliente, QStringLiteral("lblData"));
    rotulo(Panel_Agente_Cliente, QStringLiteral("Label5"), QStringLiteral("Criação"));
    lblCriacao = rotulo(Panel_Agente_Cliente, QStringLiteral("lblCriacao"));
    liga(lblRegiaoVenda, nullptr, QStringLiteral("REGIAO_VENDA"));
    liga(lblData, nullptr, QStringLiteral("DATA_EMISSAO"));
    liga(lblCriacao, nullptr, QStringLiteral("CRIACAO"));

    Panel_AgenteCliente = painel(Panel_Abaixo_DbEdits,
                                 QStringLiteral("Panel_AgenteCliente"),
                                 D::LeftToRight);
    junta(Panel_Abaixo_DbEdits, Panel_AgenteCliente);
    rotulo(Panel_AgenteCliente, QStringLiteral("Label6"), QStringLiteral("Agente"));
    DBEdit1 = edit(Panel_AgenteCliente, QStringLiteral("DBEdit1"));
    b_representante = busca(Panel_AgenteCliente, QStringLiteral("b_representante"));
    lblNomeRepresentante = rotulo(Panel_AgenteCliente, QStringLiteral("lblNomeRepresentante"));
    rotulo(Panel_AgenteCliente, QStringLiteral("Label7"), QStringLiteral("Cliente"));
    DBEdit4 = edit(Panel_AgenteCliente, QStringLiteral("DBEdit4"));
    B_Cliente = busca(Panel_AgenteCliente, QStringLiteral("B_Cliente"));
    lblNomeCliente = rotulo(Panel_AgenteCliente, QStringLiteral("lblNomeCliente"));
    liga(DBEdit1, nullptr, QStringLiteral("CODIGO_ENTIDADE_REPRESENTANTE"));
    liga(lblNomeRepresentante, nullptr, QStringLiteral("NOME_FANTASIA_REPRESENTANTE"));
    liga(DBEdit4, nullptr, QStringLiteral("CODIGO_ENTIDADE_CLIENTE"));
    liga(lblNomeCliente, nullptr, QStringLiteral("NOME_CLIENTE"));

    Panel_EquipeVenda = painel(Panel_Abaixo_DbEdits,
                               QStringLiteral("Panel_EquipeVenda"),
                               D::LeftToRight);
    junta(Panel_Abaixo_DbEdits, Panel_EquipeVenda);
    rotulo(Panel_EquipeVenda, QStringLiteral("Label8"), QStringLiteral("Equipe de Venda"));
    dbEquipeVenda = edit(Panel_EquipeVenda, QStringLiteral("dbEquipeVenda"));
    b_EquipeVenda = busca(Panel_EquipeVenda, QStringLiteral("b_EquipeVenda"));
    lblDescricaoEquipeVenda = rotulo(Panel_EquipeVenda, QStringLiteral("lblDescricaoEquipeVenda"));
    liga(dbEquipeVenda, nullptr, QStringLiteral("CODIGO_EQUIPE_VENDA"));
    liga(lblDescricaoEquipeVenda, nullptr, QStringLiteral("DESCRICAO_EQUIPE_VENDA"));

    Panel_Secao = painel(Panel_Abaixo_DbEdits, QStringLiteral("Panel_Secao"), D::LeftToRight);
    junta(Panel_Abaixo_DbEdits, Panel_Secao);
    rotulo(Panel_Secao, QStringLiteral("Label9"), QStringLiteral("Seção"));
    DBEdit9 = edit(Panel_Secao, QStringLiteral("DBEdit9"));
    b_secao = busca(Panel_Secao, QStringLiteral("b_secao"));
    lblDescricaoSecao = rotulo(Panel_Secao, QStringLiteral("lblDescricaoSecao"));
    liga(DBEdit9, nullptr, QStringLiteral("ID_SECAO_COMERCIAL"));
    liga(lblDescricaoSecao, nullptr, QStringLiteral("DESCRICAO_SECAO_COMERCIAL"));

    Panel_Categoria_Tabela_Condi_Esp = painel(Panel_Abaixo_DbEdits,
                                              QStringLiteral("Panel_Categoria_Tabela_Condi_Esp"),
                                              D::TopToBottom);
    junta(Panel_Abaixo_DbEdits, Panel_Categoria_Tabela_Condi_Esp);
    pnlNotaDevolucao = painel(Panel_Categoria_Tabela_Condi_Esp,
                              QStringLiteral("pnlNotaDevolucao"),
                              D::LeftToRight);
    junta(Panel_Categoria_Tabela_Condi_Esp, pnlNotaDevolucao);
    rotulo(pnlNotaDevolucao, QStringLiteral("Label10"), QStringLiteral("Chave Nota Devolução"));
    DBNotaDevolucao = edit(pnlNotaDevolucao, QStringLiteral("DBNotaDevolucao"));
    b_nota_dev = busca(pnlNotaDevolucao, QStringLiteral("b_nota_dev"));
    liga(DBNotaDevolucao, nullptr, QStringLiteral("NOTA_DEVOLUCAO"));
    // The label is kept in no member; its entry in m_ligacoes is what keeps its text up to date.
    liga(rotulo(pnlNotaDevolucao, QStringLiteral("lblDescEntradaDev")),
         nullptr,
         QStringLiteral("DESC_ENTRADA_DEV"));
    // Hidden until step 31 of FormShow finds an order being edited that refers to a return note.
    pnlNotaDevolucao->hide();
    pnlDataEntrega = painel(Panel_Categoria_Tabela_Condi_Esp,
                            QStringLiteral("pnlDataEntrega"),
                            D::LeftToRight);
    junta(Panel_Categoria_Tabela_Condi_Esp, pnlDataEntrega);
    CheckBox1 = caixa(pnlDataEntrega, QStringLiteral("CheckBox1"), QStringLiteral("Data Entrega"));
    AdrockDBDateTimeEdit1 = edit(pnlDataEntrega, QStringLiteral("AdrockDBDateTimeEdit1"));
    liga(AdrockDBDateTimeEdit1, nullptr, QStringLiteral("DATA_ENTREGA"));
    // Category and price table over payment condition and species: four code fields in one
    // row would not fit the window.
    Panel4 = new QFrame(Panel_Categoria_Tabela_Condi_Esp);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto *grade4 = new QGridLayout(Panel4);
    grade4->setContentsMargins(2, 2, 2, 2);
    // Each field takes four columns: caption, edit, search button and description. Columns 3 and 7
    // hold the two descriptions and take the spare width.
    grade4->setColumnStretch(3, 1);
    grade4->setColumnStretch(7, 1);
    junta(Panel_Categoria_Tabela_Condi_Esp, Panel4);
    struct Campo
    {
        const char *rotulo;
        QLineEdit **edit;
        const char *nomeEdit;
        QToolButton **botao;
        const char *nomeBotao;
        const char *codigo;
        const char *descricao;
    };
    // The table holds addresses of the member pointers, so the loop below can both create the
    // controls and fill in the members. Adding a field means adding a row here; its place in the
    // grid follows from its position.
    const Campo campos[] = {
        {"Categoria",
         &DBEdit3,
         "DBEdit3",
         &B_Categoria,
         "B_Categoria",
         "SEQUENCIAL_CATEGORIA_PEDIDO",
         "DESCRICAO_CATEGORIA"},
        {"Tabela Preço",
         &DBEdit5,
         "DBEdit5",
         &B_TabelaPreco,
         "B_TabelaPreco",
         "NUMERO_TABELA",
         "DESCRICAO_TABELA_PRECO"},
        {"Condição Pagamento",
         &DBEdit6,
         "DBEdit6",
         &B_CondicaoPagamento,
         "B_CondicaoPagamento",
         "CODIGO_CONDICAO_PAGAMENTO",
         "DESCRICAO_CONDICAO_PAGAMENTO"},
        {"Espécie Cobrança",
         &DBEdit11,
         "DBEdit11",
         &B_EspeciePagamento,
         "B_EspeciePagamento",
         "ID_ESPECIE_COBRANCA",
         "DESCRICAO_ESPECIE_COBRANCA"},
    };
    // the helpers put each control in a row of their own first; the grid takes them over
    auto *fila = painel(Panel4, QString(), D::LeftToRight);
    int n = 0;
    for (const Campo &c : campos) {
        // The elements of a braced list are evaluated from left to right, so the members are set
        // and the controls are in the order of the grid's columns.
        QWidget *controles[] = {rotulo(fila, QString(), QString::fromUtf8(c.rotulo)),
                                *c.edit = edit(fila, QString::fromUtf8(c.nomeEdit)),
                                *c.botao = busca(fila, QString::fromUtf8(c.nomeBotao)),
                                rotulo(fila, QString())};
        liga(*c.edit, nullptr, QString::fromUtf8(c.codigo));
        liga(static_cast<QLabel *>(controles[3]), nullptr, QString::fromUtf8(c.descricao));
        for (int k = 0; k < 4; ++k) {
            controles[k]->setParent(Panel4);
            // Two fields to a row: n = 1 gives row 0, columns 4 to 7, and n = 2 gives row 1,
            // columns 0 to 3.
            grade4->addWidget(controles[k], n / 2, (n % 2) * 4 + k);
        }
        ++n;
    }
    // Empty by now, since each control was given to Panel4. Deleting it earlier would have deleted
    // the controls still inside.
    delete fila;
}

// Fills two places: the credit figures go into a new column beside the header, and the Sefaz group
// goes into the header column itself.
void TF_DigitacaoPedidoDetalhe::criaSituacaoCliente(QWidget *pai, QWidget *cabecalho)
{
    using D = QBoxLayout::Direction;
    auto *coluna = new QWidget(pai);
    coluna->setObjectName(QStringLiteral("pnlSituacaoCliente"));
    new QVBoxLayout(coluna);
    static_cast<QBoxLayout *>(pai->layout())->addWidget(coluna);

    gbSituacaoCliente = grupo(coluna,
                              QStringLiteral("gbSituacaoCliente"),
                              QStringLiteral("Situação do Cliente "));
    // One grid: each figure stands under its column's heading whichever figures are shown.
    pnlSituacao = new QFrame(gbSituacaoCliente);
    pnlSituacao->setObjectName(QStringLiteral("pnlSituacao"));
    auto *grade = new QGridLayout(pnlSituacao);
    grade->setContentsMargins(2, 2, 2, 2);
    grade->setVerticalSpacing(2);
    grade->setColumnStretch(1, 1);
    grade->setColumnStretch(2, 1);
    junta(gbSituacaoCliente, pnlSituacao);
    const auto celula = [&](const QString &nome, const QString &texto, int linha, int coluna) {
        auto *l = new QLabel(texto, pnlSituacao);
        l->setObjectName(nome);
        grade->addWidget(l, linha, coluna);
        // Figures and their headings are aligned to the right; column 0, with the captions, keeps
        // the default alignment.
        if (coluna > 0)
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    celula(QStringLiteral("lblCliente"), QStringLiteral("Cliente"), 0, 1);
    celula(QStringLiteral("lblRede"), QStringLiteral("Rede"), 0, 2);
    struct Linha
    {
        const char *rotulo;
        QLabel **cliente;
        const char *nomeCliente;
        const char *campoCliente;
        QLabel **rede;
        const char *nomeRede;
        const char *campoRede;
    };
    // Both columns are bound to Q_Credito_Cliente, each with its own field name, so one open of
    // that query refreshes the customer's and the network's figures together.
    const Linha linhas[] = {
        {"Limite Crédito",
         &dbLimiteCreditoC,
         "dbLimiteCreditoC",
         "valor_credito_total",
         &dbLimiteCreditoR,
         "dbLimiteCreditoR",
         "valor_credito_total"},
        {"Tolerância Categ.",
         &dbTolLimiteCreditoC,
         "dbTolLimiteCreditoC",
         "valor_tolerancia_ctg",
         &dbTolLimiteCreditoR,
         "dbTolLimiteCreditoR",
         "valor_tolerancia_ctg"},
        {"Débito",
         &dbDebitoC,
         "dbDebitoC",
         "valor_debito_financeiro",
         &dbDebitoR,
         "dbDebitoR",
         "valor_debito_financeiro"},
        {"Pedidos Pendentes",
         &dbPedPendenteC,
         "dbPedPendenteC",
         "valor_debito_pedidos_pendentes",
         &dbPedPendenteR,
         "dbPedPendenteR",
         "VALOR_DEBITO_PED_EXIBICAO"},
        {"Saldo",
         &dbSaldoC,
         "dbSaldoC",
         "valor_disponivel",
         &dbSaldoR,
         "dbSaldoR",
         "valor_disponivel_exibicao"},
        {"Limite p/ Pedido",
         &dbLimitePedidoC,
         "dbLimitePedidoC",
         "valor_limite_pedido",
         &dbLimitePedidoR,
         "dbLimitePedidoR",
         "valor_limite_pedido_rede"},
    };
    // Raised before use, so the six figures fill rows 1 to 6 under the headings in row 0, and the
    // customer's situation lands in row 7.
    int linha = 0;
    for (const Linha &l : linhas) {
        QLabel *titulo = celula(QString(), QString::fromUtf8(l.rotulo), ++linha, 0);
        // Recognizes the row by the address of its member. FormShow rewrites this caption to
        // "Limite p/ Dia" for customers with a daily limit, so the row must stay in the table:
        // Label20 is set nowhere else here and is used right after the loop.
        if (l.cliente == &dbLimitePedidoC)
            Label20 = titulo;
        *l.cliente = celula(QString::fromUtf8(l.nomeCliente), QString(), linha, 1);
        *l.rede = celula(QString::fromUtf8(l.nomeRede), QString(), linha, 2);
        liga(*l.cliente, Q_Credito_Cliente, QString::fromUtf8(l.campoCliente));
        liga(*l.rede, Q_Credito_Cliente, QString::fromUtf8(l.campoRede));
    }
    Label20->setObjectName(QStringLiteral("Label20"));
    celula(QString(), QStringLiteral("Situação Cliente"), ++linha, 0);
    // the customer's situation is a text that may take both columns
    dbSituacaoCliente = new QLabel(pnlSituacao);
    dbSituacaoCliente->setObjectName(QStringLiteral("dbSituacaoCliente"));
    grade->addWidget(dbSituacaoCliente, linha, 1, 1, 2);
    liga(dbSituacaoCliente, Q_Credito_Cliente, QStringLiteral("DESCRICAO_SITUACAO"));

    pnlVencimentos = painel(gbSituacaoCliente, QStringLiteral("pnlVencimentos"), D::LeftToRight);
    junta(gbSituacaoCliente, pnlVencimentos);
    rotulo(pnlVencimentos, QString(), QStringLiteral("Vencimentos"));
    dbVencimentos = rotulo(pnlVencimentos, QStringLiteral("dbVencimentos"));
    // Although the next value in this panel belongs to the header, this one comes from the credit
    // query and changes when that query is reopened.
    liga(dbVencimentos, Q_Credito_Cliente, QStringLiteral("vencimentos"));
    B_SolicitaCredito = botao(pnlVencimentos,
                              QStringLiteral("B_SolicitaCredito"),
                              QStringLiteral("Solicitar &Crédito"));
    rotulo(pnlVencimentos, QString(), QStringLiteral("Mínimo Parcela"));
    dbMinimoParcela = rotulo(pnlVencimentos, QStringLiteral("dbMinimoParcela"));
    liga(dbMinimoParcela, nullptr, QStringLiteral("DESCR_VALOR_MIN_PARCELA"));

    pnlSituacaoPagamento = painel(gbSituacaoCliente,
                                  QStringLiteral("pnlSituacaoPagamento"),
                                  D::LeftToRight);
    junta(gbSituacaoCliente, pnlSituacaoPagamento);
    rotulo(pnlSituacaoPagamento, QString(), QStringLiteral("Situação Pagamento"));
    dbCartaoSituacao = rotulo(pnlSituacaoPagamento, QStringLiteral("dbCartaoSituacao"));
    liga(dbCartaoSituacao, nullptr, QStringLiteral("DESCRICAO_CARTAO_SITUACAO"));
    btnSituacaoPagamento = botao(pnlSituacaoPagamento,
                                 QStringLiteral("btnSituacaoPagamento"),
                                 QStringLiteral("..."),
                                 QStringLiteral("Consultar Histórico das Transações de Pagamento"));

    Panel5 = painel(gbSituacaoCliente, QStringLiteral("Panel5"), D::LeftToRight);
    junta(gbSituacaoCliente, Panel5);
    btnAtualizaLimiteCredito = botao(Panel5,
                                     QStringLiteral("btnAtualizaLimiteCredito"),
                                     QStringLiteral("Atualizar"),
                                     QStringLiteral("Atualizar Situação do Cliente"));
    pnlLogoAnaliseCredito = painel(Panel5, QStringLiteral("pnlLogoAnaliseCredito"), D::LeftToRight);
    junta(Panel5, pnlLogoAnaliseCredito);
    imgFoto = rotulo(pnlLogoAnaliseCredito, QStringLiteral("imgFoto"));
    dbObsAtualizacaoLimiteCredito = memo(Panel5, QStringLiteral("dbObsAtualizacaoLimiteCredito"));
    // Bound with liga, not ligaObservacao: liga connects typing only for line edits, so this box
    // just displays the field.
    dbObsAtualizacaoLimiteCredito->setReadOnly(true);
    liga(dbObsAtualizacaoLimiteCredito, Q_Credito_Cliente, QStringLiteral("OBSERVACAO_ATUALIZACAO"));

    // one row, as wide as the header's fields
    gbConsultaSefaz = grupo(cabecalho,
                            QStringLiteral("gbConsultaSefaz"),
                            QStringLiteral("Situação Cliente Sefaz"),
                            D::LeftToRight);
    rotulo(gbConsultaSefaz, QString(), QStringLiteral("Situação"));
    txtSituacaoConsultaSefaz = rotulo(gbConsultaSefaz,
                                      QStringLiteral("txtSituacaoConsultaSefaz"),
                                      QStringLiteral("CONSULTAR SINTEGRA"));
    static_cast<QBoxLayout *>(gbConsultaSefaz->layout())
        ->setStretchFactor(txtSituacaoConsultaSefaz, 1);
    // Takes back the stretch given by grupo, so that spare height goes to the stretch at the
    // bottom of the column and not into this one row.
    static_cast<QBoxLayout *>(cabecalho->layout())->setStretchFactor(gbConsultaSefaz, 0);
    btnHabilitaPedido = botao(gbConsultaSefaz,
                              QStringLiteral("btnHabilitaPedido"),
                              QStringLiteral("&Habilitar Pedido"));
}

void TF_DigitacaoPedidoDetalhe::criaAbas(QWidget *pai)
{
    using D = QBoxLayout::Direction;
    PageControl1 = new QTabWidget(pai);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    Cliente->addWidget(PageControl1, 1);

    Tab_Produto = aba(PageControl1, QStringLiteral("Tab_Produto"), QStringLiteral("&Produtos"));
    auto *topo = painel(Tab_Produto, QStringLiteral("pnlTopoProduto"), D::LeftToRight);
    junta(Tab_Produto, topo);
    rotulo(topo, QString(), QStringLiteral("Previsão de Embarque"));
    edtDataEmbarque = edit(topo, QStringLiteral("edtDataEmbarque"));
    liga(edtDataEmbarque, nullptr, QStringLiteral("DATA_EMBARQUE"));
    gbQtdeNegociadaMixProduto = grupo(topo,
                                      QStringLiteral("gbQtdeNegociadaMixProduto"),
                                      QStringLiteral(
                                          "Quantidade Negociada Por Pedido (Mix de Produtos)"),
                                      D::LeftToRight);
    rotulo(gbQtdeNegociadaMixProduto, QString(), QStringLiteral("Quantidade Prevista"));
    edtQuantidadePrevista = edit(gbQtdeNegociadaMixProduto, QStringLiteral("edtQuantidadePrevista"));
    rotulo(gbQtdeNegociadaMixProduto, QString(), QStringLiteral("Restante"));
    edtRestante = edit(gbQtdeNegociadaMixProduto, QStringLiteral("edtRestante"));
    // Only the program fills this value. The binding still displays it, and since the user cannot
    // type here, textEdited never writes it back.
    edtRestante->setReadOnly(true);
    btnCalcular = botao(gbQtdeNegociadaMixProduto,
                        QStringLiteral("btnCalcular"),
                        QStringLiteral("&Calcular"));
    liga(edtQuantidadePrevista, nullptr, QStringLiteral("QUANTIDADE_PREVISTA"));
    liga(edtRestante, nullptr, QStringLiteral("RESTANTE_MIX_PRODUTO"));
    ckbDistribuicaoRede = caixa(topo,
                                QStringLiteral("ckbDistribuicaoRede"),
                                QStringLiteral("Distribuição Rede"));

    cxGridItens = new erp::ui::Grid(Tab_Produto, erp::ui::Grid::Kind::TableView);
    cxGridItens->setObjectName(QStringLiteral("cxGridItens"));
    junta(Tab_Produto, cxGridItens, 1);
    cxGridItens->setDataSet(Q_Item_Pedido);
    // Items are changed through the buttons and the menu, not by typing in the grid.
    cxGridItens->setReadOnly(true);
    struct Coluna
    {
        const char *campo;
        const char *titulo;
        bool visivel;
        erp::ui::SummaryKind rodape;
        const char *formato;
    };
    using S = erp::ui::SummaryKind;
    // The order of rows is the order of columns on screen. Several hidden columns are shown later
    // by FormShow and AjustaControlesRefaturamento, depending on company settings, unit variation
    // or the origin of the order.
    const Coluna colunas[] = {
        {"CODIGO_PRODUTO", "Produto", true, S::None, ""},
        {"NOME", "Descrição", true, S::None, ""},
        {"DATA_VALIDADE", "Validade", true, S::None, ""},
        {"QUANTIDADE_ITEM_FATOR", "Nº Itens", false, S::Sum, ",##0"},
        {"QUANTIDADE_ITEM", "Quantidade", true, S::Sum, "###,##0"},
        {"PESO_ITEM", "Peso", true, S::Sum, "###,##0.000"},
        {"TIPO_UNIDADE_MEDIDA", "Und", true, S::None, ""},
        {"VALOR_UNITARIO", "Unitário", true, S::None, ""},
        {"PRECO_MINIMO", "Preço Mínimo", false, S::None, ""},
        {"VALOR_TOTAL", "Total", true, S::Sum, "###,##0.00"},
        {"QUANTIDADE_ORIGINAL", "Qtde Original", true, S::Sum, "###,##0.000"},
        {"QUANTIDADE_EXPEDIDO", "Unidade", false, S::None, ""},
        {"NUMERO_TABELA", "Código", false, S::None, ""},
        {"DESCRICAO_TABELA", "Tabela de Preço", false, S::None, ""},
        {"SEQUENCIAL_ITEM_PEDIDO", "SEQUENCIAL_ITEM_PEDIDO", false, S::None, ""},
        {"SEQUENCIAL_PRODUTO", "SEQUENCIAL_PRODUTO", false, S::None, ""},
        {"TOTAL_QUANTIDADE_ITEM", "TOTAL_QUANTIDADE_ITEM", false, S::None, ""},
        {"SEQUENCIAL_LINHA", "SEQUENCIAL_LINHA", false, S::None, ""},
        {"QUANTIDADE_ITEM_FATOR", "QUANTIDADE_ITEM_FATOR", false, S::Sum, "###,##0"},
        {"ID_CAMPANHA_FIFO", "ID_CAMPANHA_FIFO", false, S::None, ""},
        {"SEQUENCIAL_TABELA_PRECO", "SEQUENCIAL_TABELA_PRECO", false, S::None, ""},
    };
    for (const Coluna &c : colunas) {
        // "Nº Itens" shows the units sold, the hidden column of the same field their factor
        const QString nome = QString::fromUtf8(c.titulo) == QStringLiteral("Nº Itens")
                                 ? QStringLiteral("cxGridItensDBTVUNIDADES_VENDIDAS")
                                 : QString();
        // Two columns read QUANTIDADE_ITEM_FATOR, so a search by field cannot tell them apart. The
        // first gets a name of its own, by which FormShow shows it and eventFilter finds it for
        // its hints; changing the name means changing it in those places as well.
        erp::ui::GridColumn *col = cxGridItens->addColumn(QString::fromUtf8(c.campo),
                                                          QString::fromUtf8(c.titulo),
                                                          -1,
                                                          nome);
        col->setVisible(c.visivel);
        if (c.rodape != S::None)
            col->setFooterSummary(c.rodape, QString::fromUtf8(c.formato));
    }
    // the product's name is what tells the rows apart
    cxGridItens->columnByField(QStringLiteral("NOME"))->setWidth(250);
    cxGridItens->setFooterVisible(true);
    cxGridItens->onCustomDrawCell =
        [this](int row, erp::ui::GridColumn *column, erp::ui::CellStyle &style) {
            cxGridItensCustomDrawCell(row, column, style);
        };

    Panel2 = painel(Tab_Produto, QStringLiteral("Panel2"), D::LeftToRight);
    junta(Tab_Produto, Panel2);
    B_Adiciona = botao(Panel2,
                       QStringLiteral("B_Adiciona"),
                       QStringLiteral("Adiciona"),
                       QStringLiteral("Inclui Itens Pedido"));
    B_Altera = botao(Panel2,
                     QStringLiteral("B_Altera"),
                     QStringLiteral("Altera"),
                     QStringLiteral("Altera Itens Pedido"));
    B_Exclui = botao(Panel2,
                     QStringLiteral("B_Exclui"),
                     QStringLiteral("Exclui"),
                     QStringLiteral("Exclui Itens Pedido"));
    btnListaCortesProdutos = botao(Panel2,
                                   QStringLiteral("btnListaCortesProdutos"),
                                   QStringLiteral("Cortes"),
                                   QStringLiteral("Lista de Cortes de Produtos"));
    btnCortarProdutoPedido = botao(Panel2,
                                   QStringLiteral("btnCortarProdutoPedido"),
                                   QStringLiteral("Cortar"),
                                   QStringLiteral("Cortar Produto do Pedido"));
    btnLiberarPrecoVenda = botao(Panel2,
                                 QStringLiteral("btnLiberarPrecoVenda"),
                                 QStringLiteral("Liberar Preço"),
                                 QStringLiteral("Liberar Preço de Venda"));
    gbAdicionaItensBO = painel(Panel2, QStringLiteral("gbAdicionaItensBO"), D::LeftToRight);
    junta(Panel2, gbAdicionaItensBO);
    b_Composicao = botao(gbAdicionaItensBO,
                         QStringLiteral("b_Composicao"),
                         QStringLiteral("Composição"),
                         QStringLiteral("Inclui Produto Composição"));
    B_AdicionaItens = botao(gbAdicionaItensBO,
                            QStringLiteral("B_AdicionaItens"),
                            QStringLiteral("Boletim"),
                            QStringLiteral("Inclui Produto do Boletim de Ocorrência"));
    pnlMensagemGrid = painel(Tab_Produto, QStringLiteral("pnlMensagemGrid"), D::LeftToRight);
    junta(Tab_Produto, pnlMensagemGrid);
    rotulo(pnlMensagemGrid,
           QString(),
           QStringLiteral("* Preço unitário venda menor que o preço mínimo permitido"));
    // The explanation of the asterisk takes no room until it is needed.
    pnlMensagemGrid->hide();

    // The entries are later reached by position, separators included: 4 and 5 are the two cut
    // entries, 7 and 8 the bulletin and the composition. Inserting or moving an entry here
    // requires the same change in FormShow and AjustaControlesRefaturamento.
    PopupMenu5 = new QMenu(this);
    PopupMenu5->setObjectName(QStringLiteral("PopupMenu5"));
    Adiciona2 = new erp::forms::MenuItem(PopupMenu5,
                                         QStringLiteral("Adiciona2"),
                                         QStringLiteral("&Adiciona"),
                                         QKeySequence(Qt::Key_Insert));
    Modifica2 = new erp::forms::MenuItem(PopupMenu5,
                                         QStringLiteral("Modifica2"),
                                         QStringLiteral("&Modifica"),
                                         QKeySequence(Qt::CTRL | Qt::Key_Return));
    Exclui2 = new erp::forms::MenuItem(PopupMenu5,
                                       QStringLiteral("Exclui2"),
                                       QStringLiteral("Exclui"),
                                       QKeySequence(Qt::CTRL | Qt::Key_Delete));
    PopupMenu5->addSeparator();
    new erp::forms::MenuItem(PopupMenu5,
                             QStringLiteral("ListadeCortesdeProdutos1"),
                             QStringLiteral("Lista de Cortes de Produtos"));
    new erp::forms::MenuItem(PopupMenu5,
                             QStringLiteral("CortarProduto1"),
                             QStringLiteral("Cortar Produto"));
    PopupMenu5->addSeparator();
    new erp::forms::MenuItem(PopupMenu5,
                             QStringLiteral("IncluirProdutoBoletim1"),
                             QStringLiteral("Incluir Produto do Boletim Ocorrência"));
    new erp::forms::MenuItem(PopupMenu5,
                             QStringLiteral("IncluirProdutoComposicao1"),
                             QStringLiteral("Incluir Produto Composição"));
    // With this policy Qt raises the signal instead of a context menu event, and the popup is
    // opened by the connection below.
    cxGridItens->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxGridItens, &QWidget::customContextMenuRequested, PopupMenu5, [this](const QPoint &at) {
        PopupMenu5->popup(cxGridItens->mapToGlobal(at));
    });

    TabSheet1 = aba(PageControl1, QStringLiteral("TabSheet1"), QStringLiteral("&Descontos"));
    struct Desconto
    {
        QLabel **rotulo;
        const char *nomeRotulo;
        const char *texto;
        QLineEdit **edit;
        const char *nomeEdit;
        const char *campo;
        QLabel **perc;
        const char *nomePerc;
    };
    // The financial discount is stored in DESCONTO_DUPLICATA, a name its caption does not suggest.
    // As in the other tables, the loop fills the member pointers through their addresses.
    const Desconto descontos[] = {
        {&lblDescontoPromocional,
         "lblDescontoPromocional",
         "Desconto Promocional",
         &DBEdit2,
         "DBEdit2",
         "DESCONTO_PROMOCIONAL",
         &lblPercPromocional,
         "lblPercPromocional"},
        {&lblDescontoEspecial,
         "lblDescontoEspecial",
         "Desconto Especial",
         &DBEdit7,
         "DBEdit7",
         "DESCONTO_ESPECIAL",
         &lblPercEspecial,
         "lblPercEspecial"},
        {&lblDescontoFinanceiro,
         "lblDescontoFinanceiro",
         "Desconto Financeiro",
         &DBEdit8,
         "DBEdit8",
         "DESCONTO_DUPLICATA",
         &lblPercFinanceiro,
         "lblPercFinanceiro"},
    };
    for (const Desconto &d : descontos) {
        auto *p = painel(TabSheet1, QString(), D::LeftToRight);
        junta(TabSheet1, p);
        *d.rotulo = rotulo(p, QString::fromUtf8(d.nomeRotulo), QString::fromUtf8(d.texto));
        *d.edit = edit(p, QString::fromUtf8(d.nomeEdit));
        *d.perc = rotulo(p, QString::fromUtf8(d.nomePerc), QStringLiteral("%"));
        liga(*d.edit, nullptr, QString::fromUtf8(d.campo));
    }
    lblSuframa = rotulo(TabSheet1,
                        QStringLiteral("lblSuframa"),
                        QStringLiteral("* Desconto referênte ao Suframa"));
    // Starts hidden, because the note applies only to some orders.
    lblSuframa->hide();

    Tab_LocalEntrega = aba(PageControl1,
                           QStringLiteral("Tab_LocalEntrega"),
                           QStringLiteral("&Entrega"));
    auto *linha = painel(Tab_LocalEntrega, QString(), D::LeftToRight);
    junta(Tab_LocalEntrega, linha);
    pnlOrdem = painel(linha, QStringLiteral("pnlOrdem"), D::LeftToRight);
    junta(linha, pnlOrdem);
    rotulo(pnlOrdem, QString(), QStringLiteral("Ordem"));
    edtOrdemCarregamento = edit(pnlOrdem, QStringLiteral("edtOrdemCarregamento"));
    liga(edtOrdemCarregamento, nullptr, QStringLiteral("ORDEM_CARREGAMENTO"));
    panelPedidoCliente = painel(linha, QStringLiteral("panelPedidoCliente"), D::LeftToRight);
    junta(linha, panelPedidoCliente);
    rotulo(panelPedidoCliente, QString(), QStringLiteral("Pedido Cliente"));
    // The limit is enforced while typing and repeated in the tool tip. Step 39 of FormShow can
    // open this edit again when the order's invoice was not authorized.
    DBEdit12 = edit(panelPedidoCliente, QStringLiteral("DBEdit12"), 15);
    DBEdit12->setToolTip(QStringLiteral("Máximo 15 caracteres"));
    rotulo(panelPedidoCliente, QString(), QStringLiteral("Filial Cliente"));
    DBEdit13 = edit(panelPedidoCliente, QStringLiteral("DBEdit13"));
    liga(DBEdit12, nullptr, QStringLiteral("PEDIDO_CLIENTE"));
    // The customer's branch is kept in OBS_CONT, so the field name alone does not tell what is
    // typed here.
    liga(DBEdit13, nullptr, QStringLiteral("OBS_CONT"));
    pnlNumeroReservado = painel(linha, QStringLiteral("pnlNumeroReservado"), D::LeftToRight);
    junta(linha, pnlNumeroReservado);
    rotulo(pnlNumeroReservado, QString(), QStringLiteral("Número Nota  Fiscal"));
    edtNumeroReservado = edit(pnlNumeroReservado, QStringLiteral("edtNumeroReservado"));
    rotulo(pnlNumeroReservado, QString(), QStringLiteral("Série"));
    edtSerieReservado = edit(pnlNumeroReservado, QStringLiteral("edtSerieReservado"));
    liga(edtNumeroReservado, nullptr, QStringLiteral("NUMERO_RESERVADO_NOTA"));
    liga(edtSerieReservado, nullptr, QStringLiteral("SERIE_RESERVADO_NOTA"));

    // A second tab control inside the delivery page. mostraAba and abaVisivel search both
    // controls, so callers need not know which one holds a page.
    PgC_LocalEntrega = new QTabWidget(Tab_LocalEntrega);
    PgC_LocalEntrega->setObjectName(QStringLiteral("PgC_LocalEntrega"));
    junta(Tab_LocalEntrega, PgC_LocalEntrega, 1);
    TbS_Local = aba(PgC_LocalEntrega, QStringLiteral("TbS_Local"), QStringLiteral("Local"));
    auto *endereco = painel(TbS_Local, QString(), D::LeftToRight);
    junta(TbS_Local, endereco);
    lblEnderecoCliente = rotulo(endereco, QStringLiteral("lblEnderecoCliente"));
    lblBairroCliente = rotulo(endereco, QStringLiteral("lblBairroCliente"));
    lblCidadeCliente = rotulo(endereco, QStringLiteral("lblCidadeCliente"));
    lblCepCliente = rotulo(endereco, QStringLiteral("lblCepCliente"));
    lblUfCliente = rotulo(endereco, QStringLiteral("lblUfCliente"));
    // Address fields come from Q_LocalEntrega, not from the header, and follow that query through
    // the signals liga connects.
    liga(lblEnderecoCliente, Q_LocalEntrega, QStringLiteral("ENDERECO_CLIENTE"));
    liga(lblBairroCliente, Q_LocalEntrega, QStringLiteral("BAIRRO_CLIENTE"));
    liga(lblCidadeCliente, Q_LocalEntrega, QStringLiteral("CIDADE_CLIENTE"));
    liga(lblCepCliente, Q_LocalEntrega, QStringLiteral("CEP_CLIENTE"));
    liga(lblUfCliente, Q_LocalEntrega, QStringLiteral("UF_CLIENTE"));
    auto *local = painel(TbS_Local, QString(), D::LeftToRight);
    junta(TbS_Local, local);
    DBLookupComboBox2 = new QComboBox(local);
    DBLookupComboBox2->setObjectName(QStringLiteral("DBLookupComboBox2"));
    junta(local, DBLookupComboBox2, 1);
    B_Local_Entrega = busca(local, QStringLiteral("B_Local_Entrega"));
    check_enderecoprincipal = caixa(local,
                                    QStringLiteral("check_enderecoprincipal"),
                                    QStringLiteral("Endereço Principal"));
    check_outro = caixa(local, QStringLiteral("check_outro"), QStringLiteral("Outro"));
    auto *localTextos = painel(TbS_Local, QString(), D::LeftToRight);
    junta(TbS_Local, localTextos);
    lblBairroLocal = rotulo(localTextos, QStringLiteral("lblBairroLocal"));
    lblCidadeLocal = rotulo(localTextos, QStringLiteral("lblCidadeLocal"));
    lblCepLocal = rotulo(localTextos, QStringLiteral("lblCepLocal"));
    lblUfLocal = rotulo(localTextos, QStringLiteral("lblUfLocal"));
    TbS_HistoricoReentrega = aba(PgC_LocalEntrega,
                                 QStringLiteral("TbS_HistoricoReentrega"),
                                 QStringLiteral("Histórico Reentrega"));
    grdHistoricoReentrega = new erp::ui::Grid(TbS_HistoricoReentrega,
                                              erp::ui::Grid::Kind::TableView);
    grdHistoricoReentrega->setObjectName(QStringLiteral("grdHistoricoReentrega"));
    junta(TbS_HistoricoReentrega, grdHistoricoReentrega, 1);
    grdHistoricoReentrega->setDataSet(Q_HistoricoReentrega);
    grdHistoricoReentrega->setReadOnly(true);
    // Only the first pair names its type; the remaining braces are converted to it, so that entry
    // must keep std::pair if the list is reordered.
    for (const auto &[campo, titulo] : {std::pair{"ROMANEIO", "Romaneio"},
                                        {"BOLETIM_OCORRENCIA", "Boletim Ocorrência"},
                                        {"MOTIVO", "Motivo"},
                                        {"OBSERVACAO", "Observação"},
                                        {"USUARIO", "Usuário"},
                                        {"DATA", "Data"}})
        grdHistoricoReentrega->addColumn(QString::fromUtf8(campo), QString::fromUtf8(titulo));

    TabFretes = aba(PageControl1, QStringLiteral("TabFretes"), QStringLiteral("&Fretes"));
    auto *frete = painel(TabFretes, QString(), D::LeftToRight);
    junta(TabFretes, frete);
    lblValorFrete = rotulo(frete,
                           QStringLiteral("lblValorFrete"),
                           QStringLiteral("Valor do Frete "));
    edtValorFrete = edit(frete, QStringLiteral("edtValorFrete"));
    liga(edtValorFrete, nullptr, QStringLiteral("VALOR_FRETE"));
    rotulo(frete, QString(), QStringLiteral("Modalidade Frete"));
    // mostraCampos handles line edits, memos and labels but no combo boxes. The stored modality is
    // therefore selected by FormShow, and a new choice is written by the handler set in the
    // constructor.
    dblkModalidadeFrete = new QComboBox(frete);
    dblkModalidadeFrete->setObjectName(QStringLiteral("dblkModalidadeFrete"));
    junta(frete, dblkModalidadeFrete, 1);
    chkCobrarFrete = caixa(frete,
                           QStringLiteral("chkCobrarFrete"),
                           QStringLiteral("Cobrar Frete do Cliente"));

    // For an existing order, FormShow shows this page only when the customer's state is "EX".
    Tab_Exp = aba(PageControl1, QStringLiteral("Tab_Exp"), QStringLiteral("E&xportação"));
    auto *porto = painel(Tab_Exp, QString(), D::LeftToRight);
    junta(Tab_Exp, porto);
    rotulo(porto, QString(), QStringLiteral("Porto Origem"));
    DBEdit14 = edit(porto, QStringLiteral("DBEdit14"));
    b_porto = busca(porto, QStringLiteral("b_porto"));
    liga(DBEdit14, nullptr, QStringLiteral("SEQUENCIAL_PORTO"));
    liga(rotulo(porto, QString()), nullptr, QStringLiteral("DESCRICAO_PORTO"));

    tabRemessaContaOrdem = aba(PageControl1,
                               QStringLiteral("tabRemessaContaOrdem"),
                               QStringLiteral("Remessa por Conta e Ordem"));
    auto *remessa = painel(tabRemessaContaOrdem, QString(), D::LeftToRight);
    junta(tabRemessaContaOrdem, remessa);
    rotulo(remessa, QString(), QStringLiteral("Cliente Nota Remessa"));
    DBEdit15 = edit(remessa, QStringLiteral("DBEdit15"));
    SpeedButton4 = busca(remessa, QStringLiteral("SpeedButton4"));
    liga(DBEdit15, nullptr, QStringLiteral("CODIGO_CLIENTE_REMESSA"));
    liga(rotulo(remessa, QString()), nullptr, QStringLiteral("RAZAO_CLIENTE_REMESSA"));
    tabRemessaContaOrdemPanelSituacaoSEFAZ = painel(tabRemessaContaOrdem,
                                                    QStringLiteral(
                                                        "tabRemessaContaOrdemPanelSituacaoSEFAZ"),
                                                    D::LeftToRight);
    junta(tabRemessaContaOrdem, tabRemessaContaOrdemPanelSituacaoSEFAZ);
    rotulo(tabRemessaContaOrdemPanelSituacaoSEFAZ, QString(), QStringLiteral("Situação SEFAZ"));
    rotulo(tabRemessaContaOrdemPanelSituacaoSEFAZ,
           QString(),
           QStringLiteral("NEGATIVADO - INATIVO NA SEFAZ"));
    // The text is fixed and tells of an inactive registration, so the panel must stay hidden
    // unless that is the case.
    tabRemessaContaOrdemPanelSituacaoSEFAZ->hide();
    rotulo(tabRemessaContaOrdem, QString(), QStringLiteral("Observação Dados Adic. Nota Remessa"));
    // Created here but bound in criaObservacoes, together with the other notes, because its field
    // belongs to the notes query.
    DBMemo5 = memo(tabRemessaContaOrdem, QStringLiteral("DBMemo5"));

    tabDistribuicaoRede = aba(PageControl1,
                              QStringLiteral("tabDistribuicaoRede"),
                              QStringLiteral("Distribuição Rede"));
    btnDestinos = botao(tabDistribuicaoRede,
                        QStringLiteral("btnDestinos"),
                        QStringLiteral("Destinos"),
                        QStringLiteral("Adicionar Clientes Distribuição"));
    cxGridDistribuicaoRede = new erp::ui::Grid(tabDistribuicaoRede,
                                               erp::ui::Grid::Kind::BandedTableView);
    cxGridDistribuicaoRede->setObjectName(QStringLiteral("cxGridDistribuicaoRede"));
    junta(tabDistribuicaoRede, cxGridDistribuicaoRede, 1);
    // The other grids on these tabs are set read-only and this one is not; what is changed in it
    // waits in the cached updates of the query.
    cxGridDistribuicaoRede->setDataSet(Q_ItemDistribuicaoRede);

    tabComissao = aba(PageControl1, QStringLiteral("tabComissao"), QStringLiteral("Comissão"));
    cxGridComissao = new erp::ui::Grid(tabComissao, erp::ui::Grid::Kind::TableView);
    cxGridComissao->setObjectName(QStringLiteral("cxGridComissao"));
    junta(tabComissao, cxGridComissao, 1);
    // The grid is empty while Q_ItemComissao is closed; it follows the query once it is opened.
    cxGridComissao->setDataSet(Q_ItemComissao);
    cxGridComissao->setReadOnly(true);
    for (const auto &[campo, titulo] : {std::pair{"DATA_CRIACAO", "Data Criação"},
                                        {"DATA_LIBERACAO", "Data Liberação"},
                                        {"ESPECIE", "Espécie"},
                                        {"OPERACAO", "Operação"},
                                        {"DOCUMENTO", "Documento"},
                                        {"TITULO_LIBERACAO", "Título Liberação"},
                                        {"VALOR_BASE", "Valor Base"},
                                        {"ALIQUOTA_COMISSAO", "Aliquota (%)"},
                                        {"VALOR_COMISSAO", "Valor Comissão"}})
        cxGridComissao->addColumn(QString::fromUtf8(campo), QString::fromUtf8(titulo));
}

void TF_DigitacaoPedidoDetalhe::criaObservacoes(QWidget *pai)
{
    pnObervacao = painel(pai, QStringLiteral("pnObervacao"), QBoxLayout::LeftToRight);
    Cliente->addWidget(pnObervacao);
    struct Obs
    {
        QGroupBox **grupo;
        const char *nome;
        const char *titulo;
        QPlainTextEdit **memo;
        const char *nomeMemo;
        const char *campo;
    };
    // The captions and the field names differ in places: the shipping notes are in OBSERVACAO and
    // the billing notes in OBSERVACAO_NOTA. These fields belong to the list's notes query, which
    // ligaObservacao records.
    const Obs obs[] = {
        {&gbObsPedido,
         "gbObsPedido",
         " Observações do Pedido ",
         &DBMemo1,
         "DBMemo1",
         "OBSERVACAO_PEDIDO"},
        {&gbObsCorpoNota,
         "gbObsCorpoNota",
         " Observações do Corpo da Nota  ",
         &DBMemo2,
         "DBMemo2",
         "OBSERVACAO_CORPO_NOTA"},
        {&gbObsExpedicao,
         "gbObsExpedicao",
         " Observações de Expedição ",
         &DBMemo3,
         "DBMemo3",
         "OBSERVACAO"},
        {&gbObsFaturamento,
         "gbObsFaturamento",
         " Observações Faturamento",
         &DBMemo4,
         "DBMemo4",
         "OBSERVACAO_NOTA"},
    };
    for (const Obs &o : obs) {
        *o.grupo = grupo(pnObervacao, QString::fromUtf8(o.nome), QString::fromUtf8(o.titulo));
        *o.memo = memo(*o.grupo, QString::fromUtf8(o.nomeMemo));
        ligaObservacao(*o.memo, QString::fromUtf8(o.campo));
    }
    // Runs after criaAbas, which created the box; otherwise the pointer bound here would not be
    // set.
    ligaObservacao(DBMemo5, QStringLiteral("OBSERVACAO_NOTA_REMESSA"));
}

// --- bound controls ----------------------------------------------------------------------------

void TF_DigitacaoPedidoDetalhe::liga(QWidget *controle, Query *dataSet, const QString &campo)
{
    // Entries are only added, so the position of a binding stays the same for the life of the
    // window.
    m_ligacoes.push_back({controle, dataSet, campo});
    // With a null query there is nothing to follow yet. FormShow connects the header and the notes
    // once they are known.
    if (dataSet)
        acompanha(dataSet);
    // The handler keeps the position in the vector and not a reference, since a later push_back
    // may move the elements. textEdited is raised by typing and not by setText, so filling the
    // edit from mostraCampos does not write the value back.
    if (auto *e = qobject_cast<QLineEdit *>(controle))
        connect(e, &QLineEdit::textEdited, this, [this, n = m_ligacoes.size() - 1] {
            erp::ui::guard([&] { escreveCampo(m_ligacoes[n]); });
        });
}

void TF_DigitacaoPedidoDetalhe::ligaObservacao(QWidget *controle, const QString &campo)
{
    // The last member marks the binding as one of the notes, which makes fonte choose
    // Q_Observacoes over the header.
    m_ligacoes.push_back({controle, nullptr, campo, true});
    if (auto *m = qobject_cast<QPlainTextEdit *>(controle))
        connect(m, &QPlainTextEdit::textChanged, this, [this, n = m_ligacoes.size() - 1] {
            // textChanged, unlike the line edits' textEdited, is also raised by setPlainText.
            // Without this test, showing an order would write its own notes back and put the query
            // into editing.
            if (!m_mostrandoCampos)
                erp::ui::guard([&] { escreveCampo(m_ligacoes[n]); });
        });
}

void TF_DigitacaoPedidoDetalhe::acompanha(Query *dataSet)
{
    // One refresh covers all bound controls, not just those of the query that changed. Signals
    // raised during a refresh are ignored, which stops it from starting itself again.
    auto mostra = [this] {
        if (!m_mostrandoCampos)
            mostraCampos();
    };
    connect(dataSet, &Query::currentChanged, this, mostra);
    connect(dataSet, &Query::rowChanged, this, mostra);
    connect(dataSet, &Query::layoutReset, this, mostra);
    connect(dataSet, &Query::stateChanged, this, mostra);
}

Query *TF_DigitacaoPedidoDetalhe::fonte(const Ligacao &ligacao) const
{
    // A query given at binding time wins. Otherwise both sources depend on the order list: without
    // it even the header counts as missing, and the controls are shown empty.
    if (ligacao.dataSet)
        return ligacao.dataSet;
    if (!F_DigitacaoPedido)
        return nullptr;
    return ligacao.observacao ? F_DigitacaoPedido->Q_Observacoes : MainTable;
}

void TF_DigitacaoPedidoDetalhe::mostraCampos()
{
    // Set for the whole refresh, so that neither the memos' textChanged nor the queries' signals
    // act on it.
    m_mostrandoCampos = true;
    for (const Ligacao &l : m_ligacoes) {
        Query *q = fonte(l);
        // A closed or empty query, or a field it does not have, gives no field, and the control is
        // then cleared. No control keeps a value of the previous order.
        const erp::db::Field *f = q && q->isActive() && !q->isEmpty() ? q->findField(l.campo)
                                                                      : nullptr;
        const QString texto = f ? f->displayText() : QString();
        if (auto *e = qobject_cast<QLineEdit *>(l.controle)) {
            // Equal text is left alone because setting it again would move the cursor. Typing a
            // letter changes the field, the field's signal leads back here, and the edit already
            // holds that text.
            if (e->text() != texto)
                e->setText(texto);
        } else if (auto *m = qobject_cast<QPlainTextEdit *>(l.controle)) {
            if (m->toPlainText() != texto)
                m->setPlainText(texto);
        } else if (auto *r = qobject_cast<QLabel *>(l.controle)) {
            r->setText(texto);
        }
    }
    if (MainTable && MainTable->isActive() && !MainTable->isEmpty()) {
        // The company's name is in no header field. It is taken from the list's Q_Empresa, and
        // only when that query stands on the company of this order; otherwise the label is left
        // blank and does not show another company.
        const Value empresa = Cabecalho().fieldByName(QStringLiteral("CODIGO_EMPRESA")).value();
        Query &e = *F_DigitacaoPedido->Q_Empresa;
        lblEmpresa->setText(
            e.isActive() && !e.isEmpty()
                    && e.fieldByName(QStringLiteral("CODIGO_EMPRESA")).value().toDouble()
                           == empresa.toDouble()
                ? e.fieldByName(QStringLiteral("RAZAO_SOCIAL")).asString()
                : QString());
    }
    m_mostrandoCampos = false;
}

void TF_DigitacaoPedidoDetalhe::escreveCampo(const Ligacao &ligacao)
{
    Query *q = fonte(ligacao);
    // Typing with no order loaded is ignored.
    if (!q || !q->isActive())
        return;
    QString texto;
    if (auto *e = qobject_cast<QLineEdit *>(ligacao.controle))
        texto = e->text();
    else if (auto *m = qobject_cast<QPlainTextEdit *>(ligacao.controle))
        texto = m->toPlainText();
    else
        return;
    // The first change puts the query into editing; later keystrokes find it there and only set
    // the value.
    if (!emEdicao(*q))
        q->edit();
    // An emptied control stores an empty Value, not a text of length zero. Clearing a code that
    // held "12" therefore leaves the field without a value.
    q->fieldByName(ligacao.campo).setValue(texto.isEmpty() ? Value() : Value(texto));
}

void TF_DigitacaoPedidoDetalhe::gravaCabecalho(const QString &campo, const Value &valor)
{
    // Serves controls that have no binding, such as the freight box and the modality list. It
    // begins editing if needed and leaves posting to the save.
    Query &c = Cabecalho();
    if (!emEdicao(c))
        c.edit();
    c.fieldByName(campo).setValue(valor);
}

Query &TF_DigitacaoPedidoDetalhe::Cabecalho() const
{
    // Callers get a reference and need no test of their own; with no header the failure is a
    // message and not a null pointer.
    if (!MainTable)
        throw erp::Error(QStringLiteral("A janela do pedido não tem pedido."));
    return *MainTable;
}

bool TF_DigitacaoPedidoDetalhe::SomenteVisualizacao() const
{
    // Either the general view mode or the list's origin "CO" is enough. FormShow, FormActivate and
    // FormClose all depend on this answer.
    return ModoVisualizacaoPedido
           || (F_DigitacaoPedido && F_DigitacaoPedido->origem == QStringLiteral("CO"));
}

bool TF_DigitacaoPedidoDetalhe::eventFilter(QObject *watched, QEvent *event)
{
    // Until the constructor has finished, the pointers compared below may not be set.
    if (!m_construida)
        return TF_DetailGrid5::eventFilter(watched, event);
    // The event is not consumed: after the handler it continues to the base filter, so the edit
    // still receives the focus.
    if (watched == DBEdit4 && event->type() == QEvent::FocusIn)
        erp::ui::guard([this] { DBEdit4Enter(); });
    // Hint events go to the viewport, not to the grid, and their position is relative to it, which
    // is what indexAt expects.
    if (watched == cxGridItens->viewport() && event->type() == QEvent::ToolTip) {
        const QPoint at = static_cast<QHelpEvent *>(event)->pos();
        const QModelIndex celula = cxGridItens->indexAt(at);
        const erp::ui::GridColumn *coluna = celula.isValid() ? cxGridItens->column(celula.column())
                                                             : nullptr;
        // Only the units column has a hint. Over any other cell, or outside the rows, a hint still
        // on screen is taken down.
        if (coluna && coluna->objectName() == QStringLiteral("cxGridItensDBTVUNIDADES_VENDIDAS"))
            QToolTip::showText(cxGridItens->viewport()->mapToGlobal(at),
                               HintUnidadesVendidas(celula.row()),
                               cxGridItens->viewport());
        else
            QToolTip::hideText();
        // Consumed in each case, so the grid does not show a hint of its own over this one.
        return true;
    }
    return TF_DetailGrid5::eventFilter(watched, event);
}

void TF_DigitacaoPedidoDetalhe::mostraAba(QWidget *aba, bool visivel)
{
    // indexOf gives -1 in the control that does not hold the page, so the other one is changed.
    // Hiding a tab keeps its position and its controls, unlike removing it.
    for (QTabWidget *abas : {PageControl1, PgC_LocalEntrega})
        if (const int i = abas->indexOf(aba); i >= 0)
            abas->setTabVisible(i, visivel);
}

bool TF_DigitacaoPedidoDetalhe::abaVisivel(QWidget *aba) const
{
    // Answers for the page's tab, not for whether the page is the one on top. A page found in
    // neither control counts as not visible.
    for (QTabWidget *abas : {PageControl1, PgC_LocalEntrega})
        if (const int i = abas->indexOf(aba); i >= 0)
            return abas->isTabVisible(i);
    return false;
}

void TF_DigitacaoPedidoDetalhe::pintaEdit(QWidget *edit, bool habilitado)
{
    QPalette p = edit->palette();
    // Only the background changes here; an edit can be painted as locked without being disabled.
    // habilitaEdit does both together.
    p.setColor(QPalette::Base, habilitado ? QColor(Qt::white) : QColor(0xF0, 0xF0, 0xF0));
    edit->setPalette(p);
}

void TF_DigitacaoPedidoDetalhe::habilitaEdit(QWidget *edit, bool habilitado)
{
    edit->setEnabled(habilitado);
    pintaEdit(edit, habilitado);
}

// --- life cycle --------------------------------------------------------------------------------

void TF_DigitacaoPedidoDetalhe::FormCreate()
{
    FEdicaoDoRomaneio = false;
    v_gerado_automatico_ordem_transferencia = false;
    // The two flags above are cleared before the base class runs its own creation step, so nothing
    // called from there sees them unset.
    TF_DetailGrid5::FormCreate();
    promocional_ate = 0;
    especial_ate = 0;
    financeiro_ate = 0;
    // The release list stays hidden: the release command drives it.
    F_LiberacaoPreco = erp::ui::create<TF_LiberacaoPreco>(this);
}

void TF_DigitacaoPedidoDetalhe::FormDestroy()
{
    // Item changes not yet applied are dropped here, so closing the window never stores them by
    // accident.
    Q_Item_Pedido->cancelUpdates();
    // The list releases its editor with it; both globals end empty.
    TF_LiberacaoPreco *lista = F_LiberacaoPreco;
    // A release list created by another owner is left alone. The global is emptied before the
    // delete, so code running during the destruction does not find the dying object through it.
    if (lista && lista->owner() == this) {
        F_LiberacaoPreco = nullptr;
        delete lista;
    }
}

void TF_DigitacaoPedidoDetalhe::B_SairClick()
{
    // Both flags are set before the base handler runs, so the closing it starts already sees them.
    GravandoPedido = false;
    sair = true;
    TF_DetailGrid5::B_SairClick();
}

void TF_DigitacaoPedidoDetalhe::FormClose(erp::ui::CloseAction &Action)
{
    if (SomenteVisualizacao()) {
        // Only shown: what the opening recomputed (discounts, a freight value not charged) is
        // dropped, never offered for saving.
        if (MainTable && emEdicao(*MainTable))
            ExecutaOnExit();
        // Runs whether or not the header was being edited.
        Cancela();
        // The notes are a separate query, which FormShow always leaves in editing, so they need a
        // cancel of their own.
        Query &obs = *F_DigitacaoPedido->Q_Observacoes;
        if (emEdicao(obs))
            obs.cancel();
        return;
    }
    // With exibeMensagem off, the base class is not asked and cannot refuse the closing. When it
    // does refuse, by setting None, the steps below are skipped and the window stays as it was.
    if (exibeMensagem) {
        TF_DetailGrid5::FormClose(Action);
        if (Action == erp::ui::CloseAction::None)
            return;
    }
    ValidaFecharAutomatico();
    const QString origem = F_DigitacaoPedido->origem;
    // For origin "CA" the agent and customer controls are enabled again, undoing the lock that
    // step 27 of FormShow puts on an existing order. Origin "BO" only needs the exit flag.
    if (origem == QStringLiteral("CA")) {
        sair = true;
        for (QWidget *w :
             std::initializer_list<QWidget *>{DBEdit1, b_representante, DBEdit4, B_Cliente})
            w->setEnabled(true);
    } else if (origem == QStringLiteral("BO")) {
        sair = true;
    }
}

void TF_DigitacaoPedidoDetalhe::FormActivate()
{
    TF_DetailGrid5::FormActivate();
    // The check concerns an existing order that can be changed, so it is skipped for a viewed
    // order, a new one, and a window with no order loaded.
    if (SomenteVisualizacao() || !MainTable || MainTable->state() == DataSetState::Insert
        || !MainTable->isActive() || MainTable->isEmpty())
        return;
    // The check runs only when this setting is 0. With 1, FormShow locks the species instead, as
    // step 38 shows.
    if (F_DigitacaoPedido->Q_Parametros->fieldByName(QStringLiteral("busca_especie_cobranca_venda"))
            .asInteger()
        != 0)
        return;
    Query &c = Cabecalho();
    const Value especie = c.fieldByName(QStringLiteral("ID_ESPECIE_COBRANCA")).value();
    const Value cliente = c.fieldByName(QStringLiteral("CODIGO_CLIENTE")).value();
    Query q(&DataBase());
    q.setSql({QStringLiteral(
                  "SELECT /*PRG#270*/ ID_ESPECIE_COBRANCA FROM NUVRA_FIN.ESPECIE_COBRANCA_CLIENTE"),
              QStringLiteral(" WHERE CODIGO_CLIENTE = :CODIGO_CLIENTE")});
    q.setParam(QStringLiteral("CODIGO_CLIENTE"), cliente);
    q.open();
    bool autorizada = false;
    // The customer's own list takes precedence and the agent's is read only when the customer has
    // none. A customer with just species 3 is refused an order with species 5, even if the agent
    // may use 5.
    if (q.isEmpty()) {
        Query r(&DataBase());
        r.setSql({QStringLiteral("SELECT /*PRG#270*/ 1 FROM NUVRA_FIN.ESPECIE_COBRANCA_REPRES"),
                  QStringLiteral(" WHERE CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE"),
                  QStringLiteral("   AND ID_ESPECIE_COBRANCA = :ID_ESPECIE_COBRANCA")});
        r.setParam(QStringLiteral("CODIGO_REPRESENTANTE"),
                   c.fieldByName(QStringLiteral("CODIGO_REPRESENTANTE")).value());
        r.setParam(QStringLiteral("ID_ESPECIE_COBRANCA"), especie);
        r.open();
        autorizada = !r.isEmpty();
    } else {
        // Any row in the customer's list with the order's species is enough.
        autorizada = q.locate(QStringLiteral("ID_ESPECIE_COBRANCA"), {especie});
    }
    if (autorizada)
        return;
    erp::ui::messageDlg(QStringLiteral("Essa Espécie Cobrança não é autorizada para este Cliente!"),
                        erp::ui::Icon::Error,
                        {erp::ui::Result::Ok});
    // The edit and its button are enabled before the focus is moved, since a disabled control
    // cannot take it. The abort then ends this activation, and the check is made again at the next
    // one, until the species is an allowed one.
    habilitaEdit(DBEdit11, true);
    B_EspeciePagamento->setEnabled(true);
    setActiveControl(DBEdit11);
    erp::abort();
}

void TF_DigitacaoPedidoDetalhe::showEvent(QShowEvent *event)
{
    erp::ui::Form::showEvent(event);
    // FormActivate can raise erp::Abort, and Qt does not support exceptions leaving an event
    // handler, so the call goes through guard.
    erp::ui::guard([this] { FormActivate(); });
}

void TF_DigitacaoPedidoDetalhe::changeEvent(QEvent *event)
{
    erp::ui::Form::changeEvent(event);
    // Qt sends ActivationChange both when the window gains and when it loses activation; only the
    // gain matters here.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        erp::ui::guard([this] { FormActivate(); });
}

// --- opening -----------------------------------------------------------------------------------

Value TF_DigitacaoPedidoDetalhe::primeiroValor(
    const QStringList &texto, const std::vector<std::pair<QString, Value>> &parametros)
{
    const std::unique_ptr<Query> q = abre(texto, parametros);
    // An empty result gives an empty Value, so a caller cannot tell a missing row from a first
    // column without a value. The callers here treat both alike.
    return q->isEmpty() ? Value() : q->field(0).value();
}

void TF_DigitacaoPedidoDetalhe::FormShow()
{
    // The list is used without a test, so it must exist whenever this window is shown; Cabecalho
    // raises an error if no header is set.
    TF_DigitacaoPedido &lista = *F_DigitacaoPedido;
    Query &c = Cabecalho();
    Query &par = *lista.Q_Parametros;
    // Reads the field at each call, so a step sees what earlier steps changed in the header.
    auto cab = [&c](const char *nome) { return c.fieldByName(QString::fromUtf8(nome)).value(); };
    auto parametro = [&par](const char *nome) {
        return par.fieldByName(QString::fromUtf8(nome)).value();
    };
    // The state is taken once, before the base class and the later steps can put the header into
    // editing. An order in neither state, such as one only browsed, skips the parts for both.
    const bool inserindo = c.state() == DataSetState::Insert;
    const bool editando = c.state() == DataSetState::Edit;

    // 1
    TF_DetailGrid5::FormShow();
    // Makes a save of the order post the notes and write the pending log entry.
    OnCommit = PostaObservacoesPedido;
    // This method runs at each showing, while the connections last as long as the queries.
    // Remembering the query already followed keeps a second showing from connecting it twice.
    if (m_cabecalhoLigado != &c) {
        acompanha(&c);
        m_cabecalhoLigado = &c;
    }
    if (m_observacoesLigadas != lista.Q_Observacoes) {
        acompanha(lista.Q_Observacoes);
        m_observacoesLigadas = lista.Q_Observacoes;
    }
    // 2
    const bool multiTabela = BuscaConfig(QStringLiteral("MULTI_TABELA_APP_PEDIDO")).toInt() == 1;
    // The price table of each item is worth showing only when one order may mix several tables.
    cxGridItens->columnByField(QStringLiteral("NUMERO_TABELA"))->setVisible(multiTabela);
    cxGridItens->columnByField(QStringLiteral("DESCRICAO_TABELA"))->setVisible(multiTabela);
    // 3
    Q_Credito_Cliente->close();
    // The query must be closed while its text is replaced; AtualizaCreditoCliente follows in step
    // 19.
    Q_Credito_Cliente->setSql(Q_CreditoCliente->sql());
    // 4
    Query &obs = *lista.Q_Observacoes;
    // The parameter takes effect only at an open, so the query is closed first; otherwise it would
    // keep the notes of the order shown before.
    obs.close();
    obs.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), cab("SEQUENCIAL_PEDIDO"));
    obs.open();
    // The notes always end up in editing or inserting, so typing in a box has a row to go to. An
    // order without notes gets a new row, and its key is set by hand because nothing else links it
    // to the order.
    if (!emEdicao(obs)) {
        if (obs.isEmpty()) {
            obs.append();
            obs.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).setValue(cab("SEQUENCIAL_PEDIDO"));
        } else {
            obs.edit();
        }
    }
    // 5
    ValidaIndiceDolar();
    // The window can be shown for one order after another, so what the last one left is cleared.
    // vExigeInfQtdeAuxiliar is read again in step 17 for an order being edited.
    vExigeInfPedidoCompraXML = 0;
    vExigeInfQtdeAuxiliar = 0;
    GravandoPedido = false;
    permiteFechar = true;
    exibeMensagem = true;
    // 6
    const QString tipoQtde = cab("TIPO_QTDE_NEGOCIADA").toString();
    const bool variacao = cab("VARIACAO_UNIDADE_VENDIDA").toInt() == 1;
    // "P" negotiates the quantity for the whole order and "I" for each item; both need the unit
    // variation. At most one flag is true, and "P" without the variation leaves both false.
    lista.vExibirQtdeNegociadaMixProduto = tipoQtde == QStringLiteral("P") && variacao;
    lista.vQtdeNegociadaPorItem = tipoQtde == QStringLiteral("I") && variacao;
    // 7: the customer's code of the header; the edit holds its entity code
    if (!inserindo) {
        // The customer's state decides on the export page. A new order may have no customer yet,
        // so both are left as they are.
        vUf_Cliente = primeiroValor({QStringLiteral("SELECT /*PRG#270*/ UF FROM NUVRA_FIN.CLIENTE"),
                                     QStringLiteral(" WHERE CODIGO_CLIENTE = :CODIGO_CLIENTE")},
                                    {{QStringLiteral("CODIGO_CLIENTE"), cab("CODIGO_CLIENTE")}})
                          .toString();
        mostraAba(Tab_Exp, vUf_Cliente == QStringLiteral("EX"));
    }
    // 8
    AtualizaAbasCategoria();
    // 9
    if (vUpdateItemPedido.isEmpty())
        vUpdateItemPedido = UpdQ_Item_Pedido->modifySql.join(QLatin1Char('\n'));
    // The standard statement is saved once, before it can be replaced. Later showings restore it
    // from there, so an order of a company without the setting does not inherit the other text.
    UpdQ_Item_Pedido->modifySql = parametro("altera_comissao_item_pedido").toInt() != 0
                                      ? Q_UpdateItemPedido->sql()
                                      : vUpdateItemPedido.split(QLatin1Char('\n'));
    // 10
    const bool cortes = parametro("corte_automatico_pedido").toInt() != 0;
    // Hidden and also disabled, so the commands cannot be started by a shortcut while out of
    // sight.
    for (QWidget *w :
         std::initializer_list<QWidget *>{btnListaCortesProdutos, btnCortarProdutoPedido}) {
        w->setVisible(cortes);
        w->setEnabled(cortes);
    }
    // Positions 4 and 5 of the popup, separators counted, are the list of cuts and the cut itself.
    for (int i : {4, 5}) {
        PopupMenu5->actions().at(i)->setVisible(cortes);
        PopupMenu5->actions().at(i)->setEnabled(cortes);
    }
    // 11
    const qint64 obsCorpo = parametro("PED_EXIBIR_OBS_CORPO").toInt();
    const qint64 obsFaturamento = parametro("PED_EXIBIR_OBS_FATURAMENTO").toInt();
    gbObsCorpoNota->setVisible(obsCorpo == 1);
    gbObsFaturamento->setVisible(obsFaturamento == 1);
    // Two of the groups are always shown, and each setting of 1 adds another. With both on, a
    // panel 1200 pixels wide gives 300 to each group; with both off, 600.
    const qint64 grupos = 2 + obsCorpo + obsFaturamento;
    if (grupos != 0)
        for (QGroupBox *g : {gbObsPedido, gbObsCorpoNota, gbObsExpedicao, gbObsFaturamento})
            g->setFixedWidth(static_cast<int>(pnObervacao->width() / grupos));
    // 12
    const Value empresa = cab("CODIGO_EMPRESA");
    // Reads one column of the parameters row that belongs to the order's company.
    auto chave = [&empresa](const char *coluna) {
        return BuscaValorChave(QStringLiteral("NUVRA_VEN.PARAMETROS"),
                               QString::fromUtf8(coluna),
                               QStringLiteral("CODIGO_EMPRESA"),
                               QString(),
                               empresa);
    };
    vFiltroCategoriaVenda = static_cast<int>(chave("FILTRO_CATEGORIA_PEDIDO").toInt());
    vFiltro_digitacao_pedido = chave("FILTRO_DIGITACAO_PEDIDO").toString();
    // Only companies that work by sales team see the team's panel. The field that starts the
    // typing changes with it, because a hidden edit could not take the focus.
    Panel_EquipeVenda->setVisible(vFiltro_digitacao_pedido == QStringLiteral("E"));
    FirstTabField = vFiltro_digitacao_pedido == QStringLiteral("E")
                        ? static_cast<QWidget *>(dbEquipeVenda)
                        : DBEdit1;
    // 13
    limite_itens_pedido = static_cast<int>(
        BuscaConfig(QStringLiteral("limite_itens_pedido")).toInt());
    // Hidden for each order first; for one being edited, ExibeNumeroReservadoNota decides in step
    // 17.
    pnlNumeroReservado->hide();
    vUtilizaLimiteCreditoRpl = parametro("utiliza_limite_credito_rpl");
    // 14
    vcodClienteAntigo = cab("CODIGO_ENTIDADE_CLIENTE").toDouble();
    pnlOrdem->setVisible(lista.vGerarRomaneioPedido == 0);
    // 15
    modifica_item = Agente_OK = Cliente_OK = Categoria_OK = TabelaPreco_OK = false;
    CondicaoPagamento_OK = EspeciePagamento_OK = Secao_OK = false;
    // These two start as passed because they do not concern each order. Step 31 takes the first
    // one back when the order refers to a return note.
    NotaDevolucao_Ok = QuantidadePrevista_OK = true;
    // The delivery date needs a check only with export layout 3.
    DataEntrega_OK = parametro("LAYOUT_EXPORTACAO_DADOS").toInt() != 3;
    // 16
    const bool categoriaLivre = cab("SITUACAO").toString() != QStringLiteral("F")
                                && cab("SEQUENCIAL_PEDIDO_ORIGEM").isNull();
    // The category stays open to change only while the status is not "F" and the order does not
    // come from another one.
    habilitaEdit(DBEdit3, categoriaLivre);
    B_Categoria->setEnabled(categoriaLivre);
    Panel_Secao->hide();
    // 17
    if (editando) {
        // The steps of this branch read what an existing order already has. A new order has no
        // customer to read, so it only hides two pages.
        Visualiza_Descontos();
        vExigeInfQtdeAuxiliar = static_cast<int>(cab("INFORMAR_QTDE_AUX_MOV_ESTOQUE").toInt());
        ExibeNumeroReservadoNota();
        // Both parameters must be set before the open. The row read here decides the caption
        // below, "Limite p/ Dia" for type "D".
        Q_Cliente->close();
        Q_Cliente->setParam(QStringLiteral("CODIGO_ENTIDADE"), cab("CODIGO_ENTIDADE_CLIENTE"));
        Q_Cliente->setParam(QStringLiteral("CODIGO_EMPRESA"), empresa);
        Q_Cliente->open();
        Label20->setText(Q_Cliente->fieldByName(QStringLiteral("TIPO_LIMITE_PEDIDO")).asString()
                                 == QStringLiteral("D")
                             ? QStringLiteral("Limite p/ Dia")
                             : QStringLiteral("Limite p/ Pedido"));
        ExibeLimitesRede();
    } else if (inserindo) {
        // Discounts and remittance make no sense before the order has its first data.
        mostraAba(TabSheet1, false);
        mostraAba(tabRemessaContaOrdem, false);
    }
    // 18
    abreLocalEntrega();
    // 19
    vExecutouAtualizacaoLimiteCredCliente = false;
    // The flag above is cleared first, so this call starts as if no update had been made for the
    // customer.
    AtualizaCreditoCliente();
    // 20
    for (Query *q : {Q_Item_Pedido, Q_Peso}) {
        // The two queries spell the parameter in different case, so the name is chosen for each.
        // Reopening them replaces the items and weights of the order shown before.
        q->close();
        q->setParam(q == Q_Peso ? QStringLiteral("sequencial_pedido")
                                : QStringLiteral("SEQUENCIAL_PEDIDO"),
                    cab("SEQUENCIAL_PEDIDO"));
        q->open();
    }
    sair = false;
    // 21
    if (editando) {
        // Counts the customer's billing species that the order's payment condition permits. The
        // count is then reduced to 1 or 0: with three permitted species the flag is 1.
        const Value permitidas = primeiroValor(
            {QStringLiteral(
                 "SELECT /*PRG#270*/ COUNT(*) FROM NUVRA_FIN.ESPECIE_COBRANCA_CLIENTE ECC"),
             QStringLiteral(" WHERE ECC.CODIGO_CLIENTE = :CODIGO_CLIENTE"),
             QStringLiteral("   AND NUVRA_FIN.PKG_ESPECIE_COBRANCA__ESPECIE_COBRANCA_PERMITIDA("),
             QStringLiteral(
                 "         ECC.ID_ESPECIE_COBRANCA, :SEQUENCIAL_CONDICAO_PAGAMENTO) = 1")},
            {{QStringLiteral("CODIGO_CLIENTE"), cab("CODIGO_CLIENTE")},
             {QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"),
              cab("SEQUENCIAL_CONDICAO_PAGAMENTO")}});
        especie_pagamento_cliente = permitidas.toInt() > 0 ? 1 : 0;
    }
    // 22
    CheckBox1->setChecked(!cab("DATA_ENTREGA").isNull());
    // Has to follow setChecked, which raises no clicked signal and so adjusts nothing by itself.
    HabilitaDataEntrega();
    // 23
    btnHabilitaPedido->setEnabled(cab("SITUACAO_SINTEGRA").toString() == QStringLiteral("N"));
    // Neither this label nor the button above is bound, so both are set from the header by hand.
    txtSituacaoConsultaSefaz->setText(cab("DESCRICAO_SITUACAO_SINTEGRA").toString());
    // 24
    for (QWidget *w : std::initializer_list<QWidget *>{chkCobrarFrete, lblValorFrete, edtValorFrete})
        w->hide();
    // The freight controls need two permissions, the company's setting and the user's own. The
    // user's record is read only when the setting is 1, and a user without a record sees nothing.
    if (parametro("utiliza_frete_pedido").toInt() == 1
        && primeiroValor(
               {QStringLiteral(
                    "SELECT /*PRG#270*/ VISUALIZA_FRETE_PEDIDO FROM NUVRA_RH.FUNCIONARIO"),
                QStringLiteral(" WHERE USERNAME = :USUARIO")},
               {{QStringLiteral("USUARIO"), Value(UsuarioBanco())}})
                   .toInt()
               == 1)
        for (QWidget *w :
             std::initializer_list<QWidget *>{chkCobrarFrete, lblValorFrete, edtValorFrete})
            w->show();
    // 25
    botoesItensNaAbertura();
    // 26
    agenteDigitando(inserindo);
    // 27
    mostraAba(TabFretes, true);
    // Agent and customer are fixed once an order exists. For a new one they are open, and the
    // agent's search button depends on who is typing.
    if (editando) {
        for (QWidget *w : std::initializer_list<QWidget *>{DBEdit1, DBEdit4})
            habilitaEdit(w, false);
        b_representante->setEnabled(false);
        B_Cliente->setEnabled(false);
    } else if (inserindo) {
        habilitaEdit(DBEdit1, true);
        habilitaEdit(DBEdit4, true);
        B_Cliente->setEnabled(true);
        const bool tipoLivre = vTipoRepresentante == QStringLiteral("S")
                               || vTipoRepresentante == QStringLiteral("G");
        // The search is closed only to a representative typing in a company that works by team,
        // and types "S" and "G" are exempt. With "E", a representative typing and type "S", the
        // first part is false but tipoLivre opens the button.
        b_representante->setEnabled(
            !(vFiltro_digitacao_pedido == QStringLiteral("E") && vRepresentanteDigitando)
            || tipoLivre);
    }
    // Stays enabled for existing and new orders alike; later steps may still lock it.
    B_Altera->setEnabled(true);
    // 28
    AjustaControlesRefaturamento();
    // 29
    try {
        gbConsultaSefaz->setVisible(
            ativaConsultaSEFAZ(cab("SEQUENCIAL_CATEGORIA_PEDIDO").toDouble()));
    } catch (...) {
        // A failure of the consultation check only hides the group; the order still opens.
        gbConsultaSefaz->hide();
    }
    // 30
    AjustaPainelSituacaoCliente();
    // Puts the grid on the first item after the queries were opened and adjusted.
    Q_Item_Pedido->first();
    v_codigo_pais_empresa = BuscaConfig(QStringLiteral("codigo_pais_empresa")).toDouble();
    v_total_itens_nota = BuscaConfig(QStringLiteral("total_itens_nota")).toDouble();
    // 31
    const bool devolucao = editando && !cab("NOTA_DEVOLUCAO").isNull();
    // Only an existing order with a return note shows the panel, and then the note counts as not
    // yet checked.
    pnlNotaDevolucao->setVisible(devolucao);
    NotaDevolucao_Ok = !devolucao;
    // 32
    if (SomenteVisualizacao()) {
        B_Sair->setEnabled(true);
        // The exit stays available while the commands that would change the order are switched
        // off.
        for (erp::forms::MenuItem *m : {Novo1, Grava1, Adiciona2, Exclui2})
            m->setEnabled(false);
    }
    // 33
    VerificaOrdemTransferencia(cab("sequencial_pedido").toDouble());
    BloqueiaPedidoTransferencia();
    AtualizaControlesMixProduto();
    // 34
    vPERMITE_LIBERAR_PRECO_VENDA
        = primeiroValor({QStringLiteral(
                             "SELECT /*PRG#270*/ COALESCE(PERMITE_LIBERAR_PRECO_VENDA, 0)"),
                         QStringLiteral("  FROM NUVRA_RH.FUNCIONARIO WHERE USERNAME = :USUARIO")},
                        {{QStringLiteral("USUARIO"), Value(UsuarioBanco())}})
              .toInt()
          == 1;
    const bool porUnidade = cab("VARIACAO_UNIDADE_VENDIDA").toDouble() > 0;
    // The number of units and the minimum price mean something only for orders with a unit
    // variation. The first column is found by name, because its field occurs twice in the grid.
    cxGridItens->columnByName(QStringLiteral("cxGridItensDBTVUNIDADES_VENDIDAS"))
        ->setVisible(porUnidade);
    cxGridItens->columnByField(QStringLiteral("PRECO_MINIMO"))->setVisible(porUnidade);
    // The caption of the closing button serves as the state of the order: "&Fechar" means it is
    // still open. The text must match the one given in criaControles, so a change of caption has
    // to be made in both. Whether the button is seen depends on the user's permission, whether it
    // works on the order.
    btnLiberarPrecoVenda->setEnabled(B_FecharPedido->text() == QStringLiteral("&Fechar")
                                     && cab("SEQUENCIAL_PEDIDO_ORIGEM").isNull());
    btnLiberarPrecoVenda->setVisible(vPERMITE_LIBERAR_PRECO_VENDA);
    AtualizaPrecoMinimoItens();
    // 35
    const bool rede = cab("DISTRIBUICAO_REDE").toInt() == 1;
    ckbDistribuicaoRede->setChecked(rede);
    // The distribution is read only for an order that uses it; otherwise the page is hidden, so
    // nothing of an earlier order is seen.
    if (rede) {
        Q_ItemDistribuicaoRede->close();
        Q_ItemDistribuicaoRede->setParam(QStringLiteral("SEQUENCIAL_PEDIDO"),
                                         cab("SEQUENCIAL_PEDIDO"));
        Q_ItemDistribuicaoRede->open();
    }
    mostraAba(tabDistribuicaoRede, rede);
    // 36
    AjustaControlesPedido();
    // An order of a transfer order is only shown: the control states of an open order must not
    // free what step 33 locked.
    if (v_gerado_automatico_ordem_transferencia) {
        HabilitaControles(this, false);
        // Disabling the whole window takes the exit button with it, so it is enabled again.
        B_Sair->setEnabled(true);
    }
    atualizaCorSituacaoPedido();
    CarregaModalidadeFretePadrao();
    chkCobrarFrete->setLayoutDirection(Qt::LeftToRight);
    {
        // A code missing from the list gives -1, which leaves the box without a selection.
        const int i = dblkModalidadeFrete->findData(cab("CODIGO_MODALIDADE_FRETE").toVariant());
        dblkModalidadeFrete->setCurrentIndex(i);
    }
    // Called by hand because selecting the entry above raises no activated signal.
    dblkModalidadeFreteCloseUp();
    AjustaAlturaPaineis();
    // 37
    ajustaSolicitaCredito();
    // 38
    if (parametro("busca_especie_cobranca_venda").toInt() == 1) {
        // With this setting at 1 the user cannot choose the billing species. It comes after
        // AjustaControlesPedido in step 36, so that step cannot undo the lock.
        habilitaEdit(DBEdit11, false);
        B_EspeciePagamento->setEnabled(false);
    }
    // 39
    if (NotaFiscalNaoAutorizada()) {
        // The customer's order number may still be corrected while the invoice is not authorized,
        // even if the steps above locked it. Both properties are set, because either of them could
        // be blocking the edit.
        DBEdit12->setReadOnly(false);
        DBEdit12->setEnabled(true);
    }
    // 40
    if (abaVisivel(Tab_LocalEntrega))
        PageControl1->setCurrentWidget(Tab_LocalEntrega);
    // Whatever page was on top before, the window opens on the products.
    PageControl1->setCurrentWidget(Tab_Produto);
    PgC_LocalEntrega->setCurrentWidget(TbS_Local);
    // 41
    pnlSituacaoPagamento->setVisible(cab("TIPO_ESPECIE_COBRANCA").toString()
                                     == QStringLiteral("CT"));
    // Repeated after step 30, because the payment row has just been shown or hidden and the panel
    // has to fit again.
    AjustaPainelSituacaoCliente();
    vValidarCotaEstoqueComercial = cab("UTILIZA_COTA_ESTOQUE").toInt() == 1;
    // 42
    mostraAba(TbS_HistoricoReentrega, false);
    // The page was hidden just above and comes back only for a redelivery with at least one row of
    // history.
    if (cab("REENTREGA").toInt() == 1) {
        Q_HistoricoReentrega->close();
        // No parameter is set here; the beforeOpen hook connected in the constructor runs at this
        // point.
        Q_HistoricoReentrega->open();
        if (!Q_HistoricoReentrega->isEmpty()) {
            mostraAba(TbS_HistoricoReentrega, true);
            grdHistoricoReentrega->setEnabled(true);
        }
    }
    // Comes last, so the controls show the header as the steps above left it, also where no signal
    // of a query asked for a refresh.
    mostraCampos();
}

void TF_DigitacaoPedidoDetalhe::AjustaControlesRefaturamento()
{
    Query &c = Cabecalho();
    // Origin "BO" marks the invoicing of an order again. Without the list the answer is no, and
    // the controls are hidden.
    const bool refaturamento = F_DigitacaoPedido != nullptr
                               && F_DigitacaoPedido->origem == QStringLiteral("BO");
    gbAdicionaItensBO->setVisible(refaturamento);
    // The popup's entries by position, its separators counted: "Incluir Produto do Boletim
    // Ocorrência" and "Incluir Produto Composição".
    const QList<QAction *> entradas = PopupMenu5->actions();
    // Positions depend on the order in which criaAbas fills the menu, as the entries are kept in
    // no member.
    for (int i : {7, 8})
        entradas.at(i)->setVisible(refaturamento);
    // Seeing the group and using it are separate: the buttons work only while the header is being
    // edited and its status text is not "Faturado". The comparison is with the text shown to the
    // user, so a change of wording in the query would unlock them.
    HabilitaControles(gbAdicionaItensBO,
                      refaturamento && emEdicao(c)
                          && c.fieldByName(QStringLiteral("SITUACAO_PED")).asString()
                                 != QStringLiteral("Faturado"));
    // The shipped quantity is of use only here, so the column stays hidden for other origins.
    cxGridItens->columnByField(QStringLiteral("QUANTIDADE_EXPEDIDO"))->setVisible(refaturamento);
}
