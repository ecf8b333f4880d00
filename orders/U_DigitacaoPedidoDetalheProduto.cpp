/*
 * Edits one item of an open order: it builds its widgets in code, stores what the user types
 * straight in the item row and repaints the widgets from that row. Item() supplies the row and
 * Cabecalho() the order header, so both must be reachable before the window is shown. Leaving an
 * edit drives the work: the product exit validates the code and fills defaults, price and
 * commission, and the quantity and price exits recompute the total and may save the item or start
 * the next one. FormShow must run first, because it sets the state the handlers share, such as the
 * current price table, the product key and the right to change prices.
 */
#include "orders/U_DigitacaoPedidoDetalheProduto.h"

#include "core/Error.h"
#include "core/Format.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/U_PesquisaGlobal5.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/ItemPedidoCalculo.h"
#include "orders/ItemPedidoSql.h"
#include "orders/U_DigitacaoPedido.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"
#include "orders/U_DigitacaoPedidoDetalheProdutoControles.h"
#include "ui/Dialogs.h"
#include "ui/Handlers.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>

using erp::Value;
using erp::db::DataSetState;
using erp::db::Query;
using erp::ui::Icon;
using erp::ui::Result;

// Points to the window shown last: FormShow sets it and the destructor clears it, so it can be
// null or refer to a window that is currently hidden.
TF_DigitacaoPedidoDetalheProduto *F_DigitacaoPedidoDetalheProduto = nullptr;

using namespace janela_item;

// The order of the steps matters: queries first, then widgets, then field bindings, exit handlers
// and event filters, which all need the widgets to exist. The creation event is fired at the very
// end, when nothing it may touch is still null.
TF_DigitacaoPedidoDetalheProduto::TF_DigitacaoPedidoDetalheProduto(QObject *owner)
    : TF_DetailGrid5(owner)
{
    setName(QStringLiteral("F_DigitacaoPedidoDetalheProduto"));
    setCaption(QStringLiteral("Detalhe Itens"));

    // The queries get their SQL here but stay closed; the methods that need them set the
    // parameters and open them. Two texts are provisional: Q_TabelaPreco is empty until FormShow
    // composes its SQL, and Q_Estoque_venda starts with the text for version 1, which
    // Estoque_Vendas replaces with the one for the configured version.
    Q_Parametro_Funcionario = consulta(this,
                                       QStringLiteral("Q_Parametro_Funcionario"),
                                       TextoParametroFuncionario());
    Q_Comissao = consulta(this, QStringLiteral("Q_Comissao"), TextoComissao());
    Q_Verifica = consulta(this, QStringLiteral("Q_Verifica"), TextoVerifica());
    Q_Linha = consulta(this, QStringLiteral("Q_Linha"), TextoLinha());
    Q_CodigoProdutoClienteAnterior = consulta(this,
                                              QStringLiteral("Q_CodigoProdutoClienteAnterior"),
                                              TextoCodigoProdutoClienteAnterior());
    Q_TabelaPreco = consulta(this, QStringLiteral("Q_TabelaPreco"), QString());
    Q_Estoque_venda = consulta(this, QStringLiteral("Q_Estoque_venda"), TextoEstoqueVenda(1));
    Q_Disponibilidade = consulta(this, QStringLiteral("Q_Disponibilidade"), TextoDisponibilidade());

    auto *corpo = new QWidget(this);
    corpo->setObjectName(QStringLiteral("pnlCorpo"));
    new QVBoxLayout(corpo);
    Cliente->addWidget(corpo);
    PageControl1 = filho<QTabWidget>(corpo, QStringLiteral("PageControl1"));
    // Gives a page a vertical box layout as soon as it is made. ajustaGeral casts the layouts of
    // TabSheet1 and TabSheet3 to QBoxLayout without a check, so those pages must keep a box
    // layout.
    auto aba = [this](const QString &nome, const QString &titulo) {
        auto *w = new QWidget(PageControl1);
        w->setObjectName(nome);
        new QVBoxLayout(w);
        PageControl1->addTab(w, titulo);
        return w;
    };
    TabSheet1 = aba(QStringLiteral("TabSheet1"), QStringLiteral("Geral"));
    TabSheet2 = aba(QStringLiteral("TabSheet2"), QStringLiteral("Critério Expedição"));
    TabSheet3 = aba(QStringLiteral("TabSheet3"), QStringLiteral("Critério Faturamento"));
    tabObs = aba(QStringLiteral("tabObs"), QStringLiteral("Observação"));
    TabSheetExport = aba(QStringLiteral("TabSheetExport"), QStringLiteral("Exportação"));

    pnlTabelaPreco = painel(TabSheet1, QStringLiteral("pnlTabelaPreco"));
    rotulo(pnlTabelaPreco, QStringLiteral("lblTabelaPreco"), QStringLiteral("Tabela Preço"));
    cmbTabelaPreco = filho<QComboBox>(pnlTabelaPreco, QStringLiteral("cmbTabelaPreco"));

    pnlProduto = painel(TabSheet1, QStringLiteral("pnlProduto"));
    rotulo(pnlProduto, QStringLiteral("lblProduto"), QStringLiteral("Produto"));
    Codigo_Produto = filho<QLineEdit>(pnlProduto, QStringLiteral("Codigo_Produto"));
    B_Produto = filho<QToolButton>(pnlProduto, QStringLiteral("B_Produto"));
    B_Produto->setText(QStringLiteral("..."));
    lblNomeProduto = rotulo(pnlProduto, QStringLiteral("lblNomeProduto"), QString());

    auto *pnlItemPedido = painel(TabSheet1, QStringLiteral("pnlItemPedido"));
    auto *pnlItemPedidoUnidade = painel(pnlItemPedido, QStringLiteral("pnlItemPedidoUnidade"));
    dbRgTipoUnidadeMedida = grupo(pnlItemPedidoUnidade,
                                  QStringLiteral("dbRgTipoUnidadeMedida"),
                                  QStringLiteral("Tipo de Medida"));
    rbUnidade = opcao(dbRgTipoUnidadeMedida, QStringLiteral("rbUnidade"), QStringLiteral("Unidade"));
    rbQuilos = opcao(dbRgTipoUnidadeMedida, QStringLiteral("rbQuilos"), QStringLiteral("Quilos"));
    AdrockDBRadioGroup2 = grupo(pnlItemPedidoUnidade,
                                QStringLiteral("AdrockDBRadioGroup2"),
                                QStringLiteral("Forma de Expedição"));
    rbLeitor = opcao(AdrockDBRadioGroup2, QStringLiteral("rbLeitor"), QStringLiteral("Leitor"));
    rbManual = opcao(AdrockDBRadioGroup2, QStringLiteral("rbManual"), QStringLiteral("Manual"));
    rotulo(pnlItemPedidoUnidade, QStringLiteral("lblQuantidade"), QStringLiteral("Quantidade"));
    DBEdit2 = filho<QLineEdit>(pnlItemPedidoUnidade, QStringLiteral("DBEdit2"));
    lblDescUnidade = rotulo(pnlItemPedidoUnidade, QStringLiteral("lblDescUnidade"), QString());
    pnlRefaturamento = painel(pnlItemPedidoUnidade, QStringLiteral("pnlRefaturamento"));
    rotulo(pnlRefaturamento, QStringLiteral("lblUnidadeRefaturamento"), QStringLiteral("Unidade"));
    edtQtdeExpedido = filho<QLineEdit>(pnlRefaturamento, QStringLiteral("edtQtdeExpedido"));
    gbEstoqueVirtual = grupo(pnlItemPedidoUnidade,
                             QStringLiteral("gbEstoqueVirtual"),
                             QStringLiteral("Estoque Comercial"));
    rotulo(gbEstoqueVirtual, QStringLiteral("lblEVVolumes"), QStringLiteral("Volumes"));
    lblEstoqueVolumes = rotulo(gbEstoqueVirtual, QStringLiteral("lblEstoqueVolumes"), QString());
    rotulo(gbEstoqueVirtual, QStringLiteral("lblEVQuantidade"), QStringLiteral("Quantidade"));
    lblEstoqueQuantidade = rotulo(gbEstoqueVirtual, QStringLiteral("lblEstoqueQuantidade"), {});
    btnAtualizaEstoque = filho<QToolButton>(gbEstoqueVirtual, QStringLiteral("btnAtualizaEstoque"));
    gbEstoqueDisponibilidade = grupo(pnlItemPedidoUnidade,
                                     QStringLiteral("gbEstoqueDisponibilidade"),
                                     QStringLiteral("Estoque Vendas (Cota)"));
    rotulo(gbEstoqueDisponibilidade, QStringLiteral("lblEDVolumes"), QStringLiteral("Volumes"));
    lblDisponibilidadeVolumes = rotulo(gbEstoqueDisponibilidade,
                                       QStringLiteral("lblDisponibilidadeVolumes"),
                                       QString());
    rotulo(gbEstoqueDisponibilidade,
           QStringLiteral("lblEDQuantidade"),
           QStringLiteral("Quantidade"));
    lblDisponibilidadeQuantidade = rotulo(gbEstoqueDisponibilidade,
                                          QStringLiteral("lblDisponibilidadeQuantidade"),
                                          QString());
    SpeedButton1 = filho<QToolButton>(gbEstoqueDisponibilidade, QStringLiteral("SpeedButton1"));

    auto *pnlItemPedidoValores = painel(pnlItemPedido, QStringLiteral("pnlItemPedidoValores"));
    rotulo(pnlItemPedidoValores, QStringLiteral("lblUnitario"), QStringLiteral("Unitário"));
    DBEdit3 = filho<QLineEdit>(pnlItemPedidoValores, QStringLiteral("DBEdit3"));
    lblDesconto = rotulo(pnlItemPedidoValores,
                         QStringLiteral("lblDesconto"),
                         QStringLiteral("Desconto"));
    DBEdit5 = filho<QLineEdit>(pnlItemPedidoValores, QStringLiteral("DBEdit5"));
    // The discount caption, edit and percent sign start hidden, and this affects more than the
    // look: DBEdit3Exit tests whether DBEdit5 is visible, and while it is hidden, leaving the
    // price edit can already complete the item.
    rotulo(pnlItemPedidoValores, QStringLiteral("lblPercentualDesconto"), QStringLiteral("%"))
        ->setVisible(false);
    lblDesconto->setVisible(false);
    DBEdit5->setVisible(false);
    rotulo(pnlItemPedidoValores, QStringLiteral("lblTotalItem"), QStringLiteral("Total do Item"));
    lblValorTotal = rotulo(pnlItemPedidoValores, QStringLiteral("lblValorTotal"), QString());
    rotulo(pnlItemPedidoValores,
           QStringLiteral("lblTotalPedido"),
           QStringLiteral("Total do Pedido"));
    lblValorTotalPedido = rotulo(pnlItemPedidoValores, QStringLiteral("lblValorTotalPedido"), {});
    lbDescMedia = rotulo(pnlItemPedidoValores, QStringLiteral("lbDescMedia"), QString());
    lbMedia = rotulo(pnlItemPedidoValores, QStringLiteral("lbMedia"), QString());
    lblComissao = rotulo(pnlItemPedidoValores,
                         QStringLiteral("lblComissao"),
                         QStringLiteral("Comissão"));
    DBEdit1 = filho<QLineEdit>(pnlItemPedidoValores, QStringLiteral("DBEdit1"));
    lblPercentualComissao = rotulo(pnlItemPedidoValores,
                                   QStringLiteral("lblPercentualComissao"),
                                   QStringLiteral("%"));
    lb_descricao_preco = rotulo(pnlItemPedidoValores,
                                QStringLiteral("lb_descricao_preco"),
                                QStringLiteral("-"));

    pnlItemPedidoQtdeAuxiliar = painel(TabSheet1, QStringLiteral("pnlItemPedidoQtdeAuxiliar"));
    rotulo(pnlItemPedidoQtdeAuxiliar,
           QStringLiteral("lblQuantidadeAuxiliar"),
           QStringLiteral("Quantidade Auxiliar"));
    DBEdit10 = filho<QLineEdit>(pnlItemPedidoQtdeAuxiliar, QStringLiteral("DBEdit10"));

    PnlItemPedidoCampanhaFIFO = painel(TabSheet1, QStringLiteral("PnlItemPedidoCampanhaFIFO"));
    rotulo(PnlItemPedidoCampanhaFIFO, QStringLiteral("lblCampanha"), QStringLiteral("Campanha"));
    edtI_CamanhaFIFO = filho<QLineEdit>(PnlItemPedidoCampanhaFIFO,
                                        QStringLiteral("edtI_CamanhaFIFO"));
    B_Campanha = filho<QToolButton>(PnlItemPedidoCampanhaFIFO, QStringLiteral("B_Campanha"));
    B_Campanha->setText(QStringLiteral("..."));
    lblDescricaoCampanha = rotulo(PnlItemPedidoCampanhaFIFO,
                                  QStringLiteral("lblDescricaoCampanha"),
                                  QString());

    pnlProdutoCliente = painel(TabSheet1, QStringLiteral("pnlProdutoCliente"));
    rotulo(pnlProdutoCliente,
           QStringLiteral("lblItemPedidoCliente"),
           QStringLiteral("Item Pedido Cliente"));
    edtItemPedidoCliente = filho<QLineEdit>(pnlProdutoCliente,
                                            QStringLiteral("edtItemPedidoCliente"));
    rotulo(pnlProdutoCliente,
           QStringLiteral("lblCodigoProdutoCliente"),
           QStringLiteral("Código Produto Cliente"));
    edtCodigoProdutoCliente = filho<QLineEdit>(pnlProdutoCliente,
                                               QStringLiteral("edtCodigoProdutoCliente"));

    mmObservacao = filho<QPlainTextEdit>(tabObs, QStringLiteral("mmObservacao"));
    // ajustaGeral sizes widgets that the lines above do not create, such as DBEdit4 and
    // lblDescUnidadeFat, so it has to come after criaAbas.
    criaAbas();
    ajustaGeral();

    // ligaEdit both writes typed text to the named field and stores that name on the edit.
    // MostraItem repaints by the stored name, so an edit added to its list needs a binding as
    // well, or it would look up a field with an empty name.
    ligaEdit(Codigo_Produto, "CODIGO_PRODUTO");
    ligaEdit(DBEdit2, "QUANTIDADE");
    ligaEdit(edtQtdeExpedido, "QUANTIDADE_EXPEDIDO");
    ligaEdit(DBEdit3, "VALOR_UNITARIO");
    ligaEdit(DBEdit5, "DESCONTO");
    ligaEdit(DBEdit1, "COMISSAO");
    ligaEdit(DBEdit10, "QUANTIDADE_AUXILIAR");
    ligaEdit(edtI_CamanhaFIFO, "ID_CAMPANHA_FIFO");
    ligaEdit(edtItemPedidoCliente, "CODIGO_ITEM_PEDIDO_CLIENTE");
    ligaEdit(edtCodigoProdutoCliente, "CODIGO_PRODUTO_CLIENTE");
    ligaAbas();

    setExitHandler(Codigo_Produto, [this] { Codigo_ProdutoExit(); });
    // The three quantity edits share one exit handler, and that handler compares QUANTIDADE alone.
    // Leaving edtQtdeExpedido or DBEdit10 therefore recalculates price and total just when
    // QUANTIDADE itself has changed since the edit was entered.
    setExitHandler(DBEdit2, [this] { DBEdit2Exit(); });
    setExitHandler(edtQtdeExpedido, [this] { DBEdit2Exit(); });
    setExitHandler(DBEdit10, [this] { DBEdit2Exit(); });
    setExitHandler(DBEdit3, [this] { DBEdit3Exit(); });
    setExitHandler(DBEdit5, [this] { DBEdit5Exit(); });
    setExitHandler(DBEdit1, [this] { DBEdit1Exit(); });
    setExitHandler(dbRgTipoUnidadeMedida, [this] { dbRgTipoUnidadeMedidaExit(); });
    setExitHandler(cmbTabelaPreco, [this] { cmbTabelaPrecoExit(); });
    setExitHandler(edtI_CamanhaFIFO, [this] { edtI_CamanhaFIFOExit(); });

    erp::ui::bind(B_Produto, &QToolButton::clicked, this, [this] { B_ProdutoClick(); });
    erp::ui::bind(B_Campanha, &QToolButton::clicked, this, [this] { B_CampanhaClick(); });
    erp::ui::bind(btnAtualizaEstoque, &QToolButton::clicked, this, [this] {
        btnAtualizaEstoqueClick();
    });
    erp::ui::bind(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    // clicked is emitted when the user presses a button and not when setChecked is called, so the
    // ticking done by MostraItem does not come back here as a change to the row.
    for (QRadioButton *r : {rbUnidade, rbQuilos})
        erp::ui::bind(r, &QRadioButton::clicked, this, [this] { dbRgTipoUnidadeMedidaClick(); });
    for (QRadioButton *r : {rbLeitor, rbManual})
        erp::ui::bind(r, &QRadioButton::clicked, this, [this] { AdrockDBRadioGroup2Click(); });
    // activated reports a choice made by the user. Filling the combo or calling setCurrentIndex in
    // FormShow does not emit it, so opening the window does not count as a change of table.
    // Choosing the entry already selected does emit it, which trocaTabelaPreco recognises.
    erp::ui::bind(cmbTabelaPreco, &QComboBox::activated, this, [this] { cmbTabelaPrecoCloseUp(); });

    // These edits need the event filter because a focus entry or a key press on them has its own
    // handling in eventFilter. A new enter or key handler takes two changes: the edit in this list
    // and a branch in eventFilter.
    for (QWidget *w : {static_cast<QWidget *>(Codigo_Produto),
                       static_cast<QWidget *>(DBEdit2),
                       static_cast<QWidget *>(edtQtdeExpedido),
                       static_cast<QWidget *>(DBEdit10),
                       static_cast<QWidget *>(DBEdit5),
                       static_cast<QWidget *>(edtI_CamanhaFIFO)})
        w->installEventFilter(this);

    onCreate = [this] { FormCreate(); };
    onShow = [this] { FormShow(); };
    onClose = [this](erp::ui::CloseAction &a) { FormClose(a); };
    onKeyPress = [this](QChar &k) { FormKeyPress(k); };
    B_Novo->OnClick = [this] { B_NovoClick(); };
    B_Grava->OnClick = [this] { B_GravaClick(); };
    B_Sair->OnClick = [this] { B_SairClick(); };
    Novo1->OnClick = [this] { Novo1Click(); };
    Grava1->OnClick = [this] { Grava1Click(); };
    // Comes last because FormCreate hides PnlItemPedidoCampanhaFIFO, which must exist by then, and
    // because the hooks assigned just above have to be in place when creation runs.
    runCreate();
}

TF_DigitacaoPedidoDetalheProduto::~TF_DigitacaoPedidoDetalheProduto()
{
    // Clears the global just when it still refers to this object; if another instance was shown
    // later, its pointer must survive the destruction of this one.
    if (F_DigitacaoPedidoDetalheProduto == this)
        F_DigitacaoPedidoDetalheProduto = nullptr;
}

// --- rows ------------------------------------------------------------------------------------

Query &TF_DigitacaoPedidoDetalheProduto::Item() const
{
    // The window's own MainTable wins; without one, the item query of the order detail window is
    // used, so both windows then work on the same row. With neither, the method throws instead of
    // giving back a null, which lets callers use the reference directly.
    if (MainTable)
        return *MainTable;
    if (F_DigitacaoPedidoDetalhe)
        return *F_DigitacaoPedidoDetalhe->Q_Item_Pedido;
    throw erp::Error(QStringLiteral("A janela do item não tem item."));
}

// Gives the dataset of the order header, while cabecalho() with a small c reads one of its values.
// The names differ in case alone, so take care which one a call means.
Query &TF_DigitacaoPedidoDetalheProduto::Cabecalho() const
{
    if (!F_DigitacaoPedido)
        throw erp::Error(QStringLiteral("A janela do item não tem pedido."));
    return *F_DigitacaoPedido->MainTable;
}

// A field the query does not have reads as a null Value instead of raising an error. This lets the
// window work with item queries that lack some columns, but a misspelt name also reads silently as
// null.
Value TF_DigitacaoPedidoDetalheProduto::item(const char *campo) const
{
    erp::db::Field *f = Item().findField(QString::fromUtf8(campo));
    return f ? f->value() : Value();
}

// Follows the same rule as item() for the order header: a column that is absent reads as null.
Value TF_DigitacaoPedidoDetalheProduto::cabecalho(const char *campo) const
{
    erp::db::Field *f = Cabecalho().findField(QString::fromUtf8(campo));
    return f ? f->value() : Value();
}

// Writes one field and then repaints the whole window, so a run of calls repaints once per call
// and intermediate states are visible to MostraItem. The row should already be in edit or insert
// state, which is why handlers that can start from a browsed row call Item().edit() first. An
// unknown field is skipped, but the repaint still happens.
void TF_DigitacaoPedidoDetalheProduto::poeItem(const char *campo, const Value &valor)
{
    if (erp::db::Field *f = Item().findField(QString::fromUtf8(campo)))
        f->setValue(valor);
    MostraItem();
}

bool TF_DigitacaoPedidoDetalheProduto::itemInserindo() const
{
    return Item().state() == DataSetState::Insert;
}

bool TF_DigitacaoPedidoDetalheProduto::itemEditando() const
{
    return Item().state() == DataSetState::Edit;
}

QString TF_DigitacaoPedidoDetalheProduto::modoEmbarque() const
{
    return item("MODO_EMBARQUE").toString();
}

void TF_DigitacaoPedidoDetalheProduto::ligaEdit(QLineEdit *edit, const char *campo)
{
    const QString nome = QString::fromUtf8(campo);
    // textEdited comes from the user's typing and not from setText, and the row is updated at each
    // change rather than on leaving the edit. Exit handlers can therefore read the row straight
    // away and find the new value there.
    erp::ui::bind(edit, &QLineEdit::textEdited, this, [this, nome](const QString &texto) {
        if (m_mostrando)
            return;
        erp::db::Field *f = Item().findField(nome);
        if (!f)
            return;
        // The first keystroke on a browsed row puts it in edit state; without this the assignment
        // below would have no open edit to go into.
        if (Item().state() != DataSetState::Edit && Item().state() != DataSetState::Insert)
            Item().edit();
        // Blank text is stored as null, not as zero or an empty string. The distinction counts
        // later: Codigo_ProdutoExit and DBEdit2Exit look up a price for an existing item when
        // VALOR_UNITARIO is null.
        if (texto.trimmed().isEmpty()) {
            f->clear();
            return;
        }
        // For numeric fields, text that parseFloat rejects is stored as null, so a half-typed
        // number leaves the field empty instead of keeping the previous value. Fields of other
        // types take the text as typed, without trimming.
        double valor = 0;
        if (f->dataType() == erp::db::FieldType::Real
            || f->dataType() == erp::db::FieldType::Integer)
            f->setValue(erp::parseFloat(texto, valor) ? Value(valor) : Value());
        else
            f->setValue(Value(texto));
    });
    edit->setProperty("campo", nome);
}

// Copies the row to the widgets, one way. It is the counterpart of ligaEdit and runs after each
// poeItem, so it has to stay cheap and must not write to the row.
void TF_DigitacaoPedidoDetalheProduto::MostraItem()
{
    // With neither source of an item row, Item() would throw; returning here makes a repaint
    // harmless at that stage.
    if (!MainTable && !F_DigitacaoPedidoDetalhe)
        return;
    // While this flag is up, the binding lambda and the click handlers of the two radio groups
    // return at once, so painting cannot be mistaken for user input and put a browsed row in edit
    // state.
    m_mostrando = true;
    const auto mostra = [this](QLineEdit *e) {
        erp::db::Field *f = Item().findField(e->property("campo").toString());
        const QString texto = f ? f->displayText() : QString();
        // setText moves the cursor to the end and discards the selection and undo history of a
        // line edit, so it is skipped when the text already matches.
        if (e->text() != texto)
            e->setText(texto);
    };
    for (QLineEdit *e : {Codigo_Produto,
                         DBEdit2,
                         edtQtdeExpedido,
                         DBEdit3,
                         DBEdit5,
                         DBEdit1,
                         DBEdit10,
                         edtI_CamanhaFIFO,
                         edtItemPedidoCliente,
                         edtCodigoProdutoCliente,
                         DBEdit9,
                         dbedtDestinoAbate,
                         DBEdit4,
                         DBEdit6,
                         DBEdit7,
                         DBEdit8,
                         edtDrawnback})
        mostra(e);
    mostraAbas();
    lblNomeProduto->setText(item("NOME").toString());
    const QString tipo = item("TIPO_UNIDADE_MEDIDA").toString();
    // Both spellings of the unit type are accepted, U or UN for units and P or KG for kilos.
    // FormShow rewrites the long codes when the item is in edit state, but a row that is just
    // browsed can still carry them.
    rbUnidade->setChecked(tipo == QLatin1String("U") || tipo == QLatin1String("UN"));
    rbQuilos->setChecked(tipo == QLatin1String("P") || tipo == QLatin1String("KG"));
    // The shipping mode is stored as L for the Leitor option and B for the Manual one; the other
    // tests of MODO_EMBARQUE in this window rely on these two letters.
    rbLeitor->setChecked(modoEmbarque() == QLatin1String("L"));
    rbManual->setChecked(modoEmbarque() == QLatin1String("B"));
    lblDescUnidade->setText(item("DESC_UNIDADE").toString());
    lblDescricaoCampanha->setText(item("DESCRICAO_CAMPANHA").toString());
    lblValorTotal->setText(
        erp::formatFloat(QStringLiteral("#,###,###,##0.00"), numero(item("VALOR_TOTAL"))));
    m_mostrando = false;
}

// --- creation, opening and enabling ----------------------------------------------------------

void TF_DigitacaoPedidoDetalheProduto::FormCreate()
{
    TF_DetailGrid5::FormCreate();
    // The campaign panel stays hidden until Codigo_ProdutoExit finds a campaign for the product or
    // FormShow meets an item that already has one.
    PnlItemPedidoCampanhaFIFO->setVisible(false);
}

// Tells whether the price table lets the user type a price. Permission is the default: the LEFT
// JOIN and COALESCE turn a table without a type, or a type without a setting, into 1, and an
// unknown table also counts as permitted. A stored value other than 1 is what forbids it.
bool TF_DigitacaoPedidoDetalheProduto::PermiteAlterarPreco(double SequencialTabelaPreco)
{
    Query q(&DataBase());
    q.setSqlText(QStringLiteral(
        "SELECT /*PRG#270*/ COALESCE(TT.PERMITIR_ALTERAR_PRECO, 1) AS PERMITIR_ALTERAR_PRECO\n"
        "  FROM NUVRA_VEN.TABELA_PRECO T\n"
        "  LEFT JOIN NUVRA_VEN.TIPO_TABELA TT ON TT.ID_TIPO_TABELA = T.ID_TIPO_TABELA\n"
        " WHERE T.SEQUENCIAL_TABELA_PRECO = :SEQUENCIAL_TABELA_PRECO"));
    q.setParam(QStringLiteral("SEQUENCIAL_TABELA_PRECO"), Value(SequencialTabelaPreco));
    q.open();
    return q.isEmpty() || q.fieldByName(QStringLiteral("PERMITIR_ALTERAR_PRECO")).asInteger() == 1;
}

// A company without a parameter row gives 0, which PermiteAlterarFormaExpedicao treats as not
// blocked.
int TF_DigitacaoPedidoDetalheProduto::BloqueiaFormaExpedicaoEmpresa(double CodigoEmpresa)
{
    Query q(&DataBase());
    q.setSqlText(QStringLiteral("SELECT /*PRG#270*/ BLOQUEIA_FORMA_EXPEDICAO FROM "
                                "NUVRA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    q.setParam(QStringLiteral("CODIGO_EMPRESA"), Value(CodigoEmpresa));
    q.open();
    return q.isEmpty() ? 0 : int(q.field(0).asInteger());
}

bool TF_DigitacaoPedidoDetalheProduto::PermiteAlterarFormaExpedicao()
{
    const double empresa = numero(cabecalho("CODIGO_EMPRESA"));
    // With the company block on, the decision rests with the list of authorised users and the flag
    // on the order header is not consulted. The list is matched against SESSION_USER, the login of
    // the database session, without regard to case, so it works per database login.
    if (BloqueiaFormaExpedicaoEmpresa(empresa) == 1) {
        Query q(&DataBase());
        q.setSqlText(QStringLiteral(
            "SELECT /*PRG#270*/ 1 FROM NUVRA_VEN.USUARIO_FORMA_EXPEDICAO\n"
            " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA AND UPPER(USUARIO) = UPPER(SESSION_USER)"));
        q.setParam(QStringLiteral("CODIGO_EMPRESA"), Value(empresa));
        q.open();
        return !q.isEmpty();
    }
    // Without the company block the order header decides: a flag of 0 leaves the mode open to
    // change.
    return numero(cabecalho("BLOQUEIA_FORMA_EXPEDICAO")) == 0;
}

void TF_DigitacaoPedidoDetalheProduto::HabilitaFormaExpedicao()
{
    // The simplified manual process fixes the mode, so it is tested first and the queries about
    // rights are not run in that case.
    if (F_DigitacaoPedido->ProcessoSimplificadoExpedicaoManual)
        AdrockDBRadioGroup2->setEnabled(false);
    else
        AdrockDBRadioGroup2->setEnabled(PermiteAlterarFormaExpedicao());
}

void TF_DigitacaoPedidoDetalheProduto::HabilitaEdicao()
{
    // An order of origin BO that is not yet Faturado allows saving the item but not adding new
    // ones. The tabs are left as they were here, while in the other case they follow
    // alterarPedido().
    if (F_DigitacaoPedido->origem == QLatin1String("BO")
        && cabecalho("SITUACAO_PED").toString() != QLatin1String("Faturado")) {
        B_Novo->setEnabled(false);
        B_Grava->setEnabled(true);
    } else {
        // Without the order detail window there is nobody to ask, and editing is allowed.
        // TabSheet1 is not in the loop because FormShow enables its widgets one by one according
        // to the state of the order.
        const bool Pode = F_DigitacaoPedidoDetalhe ? F_DigitacaoPedidoDetalhe->alterarPedido()
                                                   : true;
        for (QWidget *w : {TabSheet2, TabSheet3, static_cast<QWidget *>(Panel_ToolBar), tabObs})
            HabilitaControles(w, Pode);
    }
    // Comes after the loop, so the user can leave the window even when the loop has just disabled
    // the toolbar.
    B_Sair->setEnabled(true);
    if (F_DigitacaoPedidoDetalhe
        && F_DigitacaoPedidoDetalhe->pnlNotaDevolucao->isVisibleTo(F_DigitacaoPedidoDetalhe))
        AdrockDBRadioGroup2->setEnabled(false);
}

// Shows what is available for the item's product, using company, region, sector and issue date
// from the header and product and campaign from the item. The query is closed and reopened so that
// new parameters take effect; call this again after changing the product or the campaign.
void TF_DigitacaoPedidoDetalheProduto::abreDisponibilidade()
{
    Q_Disponibilidade->close();
    Q_Disponibilidade->setParam(QStringLiteral("CODIGO_EMPRESA"), cabecalho("CODIGO_EMPRESA"));
    Q_Disponibilidade->setParam(QStringLiteral("SEQUENCIAL_REGIAO_VENDA"),
                                cabecalho("SEQUENCIAL_REGIAO_VENDA"));
    Q_Disponibilidade->setParam(QStringLiteral("SEQUENCIAL_SETOR_VENDA"),
                                cabecalho("SEQUENCIAL_SETOR_VENDA"));
    Q_Disponibilidade->setParam(QStringLiteral("DATA"), cabecalho("DATA_EMISSAO"));
    Q_Disponibilidade->setParam(QStringLiteral("CODIGO_PRODUTO"), item("CODIGO_PRODUTO"));
    Q_Disponibilidade->setParam(QStringLiteral("ID_CAMPANHA_FIFO"), item("ID_CAMPANHA_FIFO"));
    Q_Disponibilidade->open();
    // No row leaves both labels blank, which tells the user that nothing is registered, as opposed
    // to a formatted zero for a row whose availability is used up.
    const bool vazio = Q_Disponibilidade->isEmpty();
    lblDisponibilidadeVolumes->setText(
        vazio ? QString()
              : erp::formatFloat(QStringLiteral(",0.000"),
                                 Q_Disponibilidade->fieldByName(QStringLiteral("DISPONIVEL"))
                                     .asFloat()));
    lblDisponibilidadeQuantidade->setText(
        vazio ? QString()
              : erp::formatFloat(QStringLiteral(",0.000"),
                                 Q_Disponibilidade->fieldByName(QStringLiteral("DISPONIVEL_PESO"))
                                     .asFloat()));
}

// Visibility here also steers the flow between edits: while DBEdit1 is visible, DBEdit3Exit and
// DBEdit5Exit do not finish the item, and leaving the commission edit does it instead.
void TF_DigitacaoPedidoDetalheProduto::mostraComissao(bool visivel)
{
    for (QWidget *w : {static_cast<QWidget *>(DBEdit1),
                       static_cast<QWidget *>(lblComissao),
                       static_cast<QWidget *>(lblPercentualComissao)})
        w->setVisible(visivel);
}

// Prepares the window for the current item. It runs when the window is shown and again from
// B_NovoClick after each saved item, so it must reset whatever the previous item left behind. Many
// controls are enabled or disabled more than once on the way down and the last assignment wins, so
// moving a block can change what the user may edit.
void TF_DigitacaoPedidoDetalheProduto::FormShow()
{
    TF_DetailGrid5::FormShow();
    F_DigitacaoPedidoDetalheProduto = this;
    Query &it = Item();
    const bool inserindo = itemInserindo();
    const bool editando = itemEditando();

    vMultiTabelaAppPedido = numero(BuscaConfig(QStringLiteral("MULTI_TABELA_APP_PEDIDO"))) == 1;
    pnlTabelaPreco->setVisible(vMultiTabelaAppPedido);
    // Starts from the order's table. When the table list is in use and has an entry, the choice
    // further down replaces this value, and pricing and the product search then follow the new
    // one.
    vSequencialTabelaPreco = numero(cabecalho("SEQUENCIAL_TABELA_PRECO"));
    if (vMultiTabelaAppPedido && F_DigitacaoPedidoDetalhe) {
        // Wraps the order window's own table query in an outer SELECT, so that filters can be
        // added without knowing how that text is built. The parameters used inside the inner text
        // must not clash with the two added here.
        QString texto = QStringLiteral("SELECT TMP.* FROM (")
                        + F_DigitacaoPedidoDetalhe->alimentaSqlTabelaPreco(QStringLiteral("P"))
                        + QStringLiteral(") TMP WHERE TMP.VARIACAO_UNIDADE_VENDIDA = "
                                         ":VARIACAO_UNIDADE_VENDIDA");
        // The negotiated quantity type filters the list just when the order varies by unit sold.
        // The parameter is set under the same condition, since otherwise the text does not contain
        // it.
        const bool variacao = numero(cabecalho("VARIACAO_UNIDADE_VENDIDA")) == 1;
        if (variacao)
            texto += QStringLiteral(" AND TMP.TIPO_QTDE_NEGOCIADA = :TIPO_QTDE_NEGOCIADA");
        Q_TabelaPreco->close();
        Q_TabelaPreco->setSqlText(texto);
        Q_TabelaPreco->setParam(QStringLiteral("VARIACAO_UNIDADE_VENDIDA"),
                                Value(numero(cabecalho("VARIACAO_UNIDADE_VENDIDA"))));
        if (variacao)
            Q_TabelaPreco->setParam(QStringLiteral("TIPO_QTDE_NEGOCIADA"),
                                    cabecalho("TIPO_QTDE_NEGOCIADA"));
        Q_TabelaPreco->open();
        cmbTabelaPreco->clear();
        for (Q_TabelaPreco->first(); !Q_TabelaPreco->eof(); Q_TabelaPreco->next())
            cmbTabelaPreco->addItem(
                Q_TabelaPreco->fieldByName(QStringLiteral("DESCRICAO")).asString(),
                Q_TabelaPreco->fieldByName(QStringLiteral("SEQUENCIAL_TABELA_PRECO")).asFloat());
        // The loop has run past the last record, so the query returns to the first one before
        // locating; that record is the fallback when the wanted table is not in the list.
        Q_TabelaPreco->first();
        // A new item starts on the order's table when the list has it, else on the first listed;
        // an existing item keeps its own.
        const Value chave = inserindo || item("SEQUENCIAL_TABELA_PRECO").isNull()
                                ? cabecalho("SEQUENCIAL_TABELA_PRECO")
                                : item("SEQUENCIAL_TABELA_PRECO");
        Q_TabelaPreco->locate(QStringLiteral("SEQUENCIAL_TABELA_PRECO"), {chave});
        cmbTabelaPreco->setEnabled(inserindo);
        // The combo was filled in query order, one entry per record, so the record number serves
        // as its index. Sorting the combo, or skipping or adding an entry, would select the wrong
        // table. An empty list selects nothing.
        cmbTabelaPreco->setCurrentIndex(Q_TabelaPreco->isEmpty() ? -1 : Q_TabelaPreco->recNo());
        const Value escolhida
            = Q_TabelaPreco->isEmpty()
                  ? Value()
                  : Q_TabelaPreco->fieldByName(QStringLiteral("SEQUENCIAL_TABELA_PRECO")).value();
        // Just a new item has the chosen table written to its row; for an existing one the combo
        // is a display, and it was disabled above for the same reason.
        if (inserindo)
            poeItem("SEQUENCIAL_TABELA_PRECO", escolhida);
        // With an empty list the order's own table stays in force, because pricing needs some
        // table key.
        if (!escolhida.isNull())
            vSequencialTabelaPreco = numero(escolhida);
    }

    {
        // Finds the default warehouse for the order's company. Parameter rows of other companies
        // also count if their default warehouse belongs to this company, but the company's own row
        // comes first because false sorts before true: for company 2, the row of company 2 gives
        // false and precedes the row of company 1. No match gives 0.
        Query q(&DataBase());
        q.setSqlText(
            QStringLiteral("SELECT /*PRG#270*/ P.ALMOXARIFADO_PADRAO FROM NUVRA_VEN.PARAMETROS P\n"
                           " WHERE EXISTS (SELECT 1 FROM NUVRA_MAT.V_ALMOXARIFADO A\n"
                           "                WHERE A.CODIGO_ALMOXARIFADO = P.ALMOXARIFADO_PADRAO\n"
                           "                  AND A.CODIGO_EMPRESA = :CODIGO_EMPRESA)\n"
                           " ORDER BY P.CODIGO_EMPRESA <> :CODIGO_EMPRESA"));
        q.setParam(QStringLiteral("CODIGO_EMPRESA"), cabecalho("CODIGO_EMPRESA"));
        q.open();
        Codigo_Almoxarifado = q.isEmpty() ? 0 : q.field(0).asFloat();
    }
    // Baseline for noticing a changed product. Codigo_ProdutoExit compares against it, and
    // entering the product edit takes it again.
    Old_produto = item("CODIGO_PRODUTO").toString();
    if (!inserindo)
        abreDisponibilidade();
    sequencial_produto = numero(item("SEQUENCIAL_PRODUTO"));
    PageControl1->setCurrentWidget(TabSheet1);
    // Has to follow the choice of the table above, because the permission belongs to the table the
    // item will be priced with, which may differ from the order's.
    AlteraPreco = PermiteAlterarPreco(vSequencialTabelaPreco);
    if (podeFocar(Codigo_Produto))
        setActiveControl(Codigo_Produto);
    // Brings the long unit codes to the short ones before anything is calculated. CalculaMedia,
    // Valor_Total and BuscaPrecoProduto compare with U or P alone, so an item left with UN would
    // be averaged and totalled as if sold by weight.
    if (editando) {
        const QString tipo = item("TIPO_UNIDADE_MEDIDA").toString();
        if (tipo == QLatin1String("UN"))
            poeItem("TIPO_UNIDADE_MEDIDA", Value("U"));
        else if (tipo == QLatin1String("KG"))
            poeItem("TIPO_UNIDADE_MEDIDA", Value("P"));
    }
    CalculaMedia();

    // An order with an origin order is treated as closed even when its own FECHADO flag is not
    // set.
    const bool fechado = numero(cabecalho("FECHADO")) == 1
                         || !cabecalho("SEQUENCIAL_PEDIDO_ORIGEM").isNull();
    bool refaturamento = F_DigitacaoPedido->origem == QLatin1String("BO");
    // The query on returns runs just when the cheaper tests have not settled the matter: an order
    // linked to a return is handled like one of origin BO.
    if (!fechado && !refaturamento) {
        Query q(&DataBase());
        q.setSqlText(QStringLiteral(
            "SELECT /*PRG#270*/ 1 FROM NUVRA_VEN.DEVOLUCAO_PEDIDO_REFATURADO R\n"
            "  JOIN NUVRA_VEN.DEVOLUCAO_PEDIDO D ON D.ID_DEVOLUCAO_PEDIDO = R.ID_DEVOLUCAO_PEDIDO\n"
            " WHERE R.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"));
        q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), cabecalho("SEQUENCIAL_PEDIDO"));
        q.open();
        refaturamento = !q.isEmpty();
    }
    if (fechado) {
        for (QWidget *w : {static_cast<QWidget *>(Codigo_Produto),
                           static_cast<QWidget *>(dbRgTipoUnidadeMedida),
                           static_cast<QWidget *>(AdrockDBRadioGroup2),
                           static_cast<QWidget *>(B_Produto),
                           static_cast<QWidget *>(DBEdit2),
                           static_cast<QWidget *>(DBEdit3),
                           static_cast<QWidget *>(Panel5expindireta)})
            w->setEnabled(false);
        pnlRefaturamento->setVisible(false);
    } else if (refaturamento) {
        for (QWidget *w : {static_cast<QWidget *>(Codigo_Produto),
                           static_cast<QWidget *>(B_Produto),
                           static_cast<QWidget *>(dbRgTipoUnidadeMedida),
                           static_cast<QWidget *>(AdrockDBRadioGroup2)})
            w->setEnabled(false);
        // Items sold by weight also show the shipped units, since their QUANTIDADE holds kilos and
        // does not tell how many units went out.
        if (item("TIPO_UNIDADE_MEDIDA").toString() == QLatin1String("P"))
            pnlRefaturamento->setVisible(true);
        // A locked item of a rebilled order keeps both its quantities. isVisibleTo asks whether
        // the panel would be seen inside this window, and so gives the right answer even before
        // the window itself is on screen.
        const bool trava = numero(item("TRAVA_QTDE_ITEM_REFATURADO")) == 1;
        DBEdit2->setEnabled(!trava);
        if (pnlRefaturamento->isVisibleTo(this))
            edtQtdeExpedido->setEnabled(!trava);
    } else {
        for (QWidget *w : {static_cast<QWidget *>(Codigo_Produto),
                           static_cast<QWidget *>(dbRgTipoUnidadeMedida),
                           static_cast<QWidget *>(B_Produto),
                           static_cast<QWidget *>(DBEdit2)})
            w->setEnabled(true);
        AdrockDBRadioGroup2->setEnabled(!F_DigitacaoPedido->ProcessoSimplificadoExpedicaoManual);
        pnlRefaturamento->setVisible(false);
        Panel5expindireta->setEnabled(true);
    }
    if (editando)
        Quantidade = numero(item("QUANTIDADE"));

    // The commission is hidden first and shown again just when the order allows changing it per
    // item and the user may view it. For a new item this waits for Codigo_ProdutoExit, because the
    // percentage depends on the product.
    mostraComissao(false);
    Q_Parametro_Funcionario->close();
    Q_Parametro_Funcionario->open();
    // A user without a parameter row gets 0 for each right, which means not granted.
    const auto direito = [this](const char *campo) {
        return Q_Parametro_Funcionario->isEmpty()
                   ? 0
                   : Q_Parametro_Funcionario->fieldByName(QString::fromUtf8(campo)).asInteger();
    };
    if (editando) {
        Q_Comissao->close();
        Q_Comissao->setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), cabecalho("SEQUENCIAL_PEDIDO"));
        Q_Comissao->open();
        if (!Q_Comissao->isEmpty()
            && Q_Comissao->fieldByName(QStringLiteral("ALTERA_COMISSAO_ITEM_PEDIDO")).asInteger()
                   == 1
            && direito("PERMITE_VISUALIZAR_COMISSAO") == 1)
            mostraComissao(true);
    }
    pnlDesativarValidacaoOrdemVenda->setVisible(direito("PERMITE_DESATIVAR_VALIDACAO") == 1);
    situacao_alteracao = 0;
    criterio = 0;
    {
        Query q(&DataBase());
        q.setSqlText(QStringLiteral("SELECT /*PRG#270*/ HABILITA_CRITERIO_FATURAMENTO FROM "
                                    "NUVRA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
        q.setParam(QStringLiteral("CODIGO_EMPRESA"), cabecalho("CODIGO_EMPRESA"));
        q.open();
        vVisualizaCriterioFat = q.isEmpty() ? 0 : int(q.field(0).asInteger());
    }
    lb_descricao_preco->setText(QString());
    if (inserindo)
        vUnidadeMedida = QStringLiteral("UN");
    else
        vUnidadeMedida = item("TIPO_UNIDADE_MEDIDA").toString() == QLatin1String("U")
                             ? QStringLiteral("UN")
                             : QStringLiteral("KG");

    const bool cota = F_DigitacaoPedidoDetalhe
                      && F_DigitacaoPedidoDetalhe->vValidarCotaEstoqueComercial;
    // An existing item not shipped in mode L shows no stock at all. Otherwise exactly one of the
    // two boxes appears: the quota box when the order window validates the quota, the commercial
    // stock box when it does not. A new item has no mode yet and shows the box as well.
    if (!inserindo && modoEmbarque() != QLatin1String("L")) {
        gbEstoqueVirtual->setVisible(false);
        gbEstoqueDisponibilidade->setVisible(false);
    } else {
        gbEstoqueDisponibilidade->setVisible(cota);
        gbEstoqueVirtual->setVisible(!cota);
    }
    // Depends on the visibility set just above, because Estoque_Vendas returns without a query
    // while gbEstoqueVirtual is hidden.
    if (inserindo)
        Q_Estoque_venda->close();
    else
        Estoque_Vendas(numero(item("CODIGO_PRODUTO")));
    if (erp::db::Field *q = it.findField(QStringLiteral("QUANTIDADE")))
        q->setDisplayFormat(QStringLiteral("###,###,##0.000"));
    mostraDestinoAbate(item("TIPO_CLASSIFICACAO").toString() == QLatin1String("CCO"));

    // Runs after the branch on closed and rebilled orders and overrides part of it: an item being
    // edited keeps its product, unit type and shipping mode, while a new one gets its product and
    // unit type back so that they can be filled in.
    if (editando) {
        for (QWidget *w : {static_cast<QWidget *>(AdrockDBRadioGroup2),
                           static_cast<QWidget *>(dbRgTipoUnidadeMedida),
                           static_cast<QWidget *>(Codigo_Produto),
                           static_cast<QWidget *>(B_Produto)})
            w->setEnabled(false);
    } else if (inserindo) {
        for (QWidget *w : {static_cast<QWidget *>(dbRgTipoUnidadeMedida),
                           static_cast<QWidget *>(Codigo_Produto),
                           static_cast<QWidget *>(B_Produto)})
            w->setEnabled(true);
        AdrockDBRadioGroup2->setEnabled(!F_DigitacaoPedido->ProcessoSimplificadoExpedicaoManual);
    }
    // Opens the way for the next save; B_GravaClick does nothing while this is true.
    Gravou = false;
    const int xml = F_DigitacaoPedidoDetalhe ? F_DigitacaoPedidoDetalhe->vExigeInfPedidoCompraXML
                                             : 0;
    const int auxiliar = F_DigitacaoPedidoDetalhe ? F_DigitacaoPedidoDetalhe->vExigeInfQtdeAuxiliar
                                                  : 0;
    pnlProdutoCliente->setVisible(xml == 1);
    // The auxiliary quantity applies to manual shipping, so the panel needs both the order's
    // requirement and mode B. For a new item the mode is still unset and the panel stays hidden
    // until the user picks one.
    pnlItemPedidoQtdeAuxiliar->setVisible(auxiliar == 1 && modoEmbarque() == QLatin1String("B"));
    HabilitaEdicao();
    abreAbas(direito("VISUALIZA_CRITERIO_EXPEDICAO") == 1);
    // Once an item has a campaign, the campaign and the price are locked, since the price then
    // comes from a lookup made with that campaign. A closed order locks the quantity too.
    if (numero(item("ID_CAMPANHA_FIFO")) > 0) {
        edtI_CamanhaFIFO->setEnabled(false);
        B_Campanha->setEnabled(false);
        DBEdit3->setEnabled(false);
        if (numero(cabecalho("FECHADO")) == 1)
            DBEdit2->setEnabled(false);
        PnlItemPedidoCampanhaFIFO->setVisible(true);
    }
    ChkFormaExpedicaoOLD = AdrockDBRadioGroup2;
    // A closed order keeps the shipping mode locked, whatever the user's rights.
    if (!fechado)
        HabilitaFormaExpedicao();
    if (F_DigitacaoPedido->ProcessoSimplificadoExpedicaoManual)
        AdrockDBRadioGroup2->setEnabled(false);
    // The product edit is disabled for an item in edit state, so focus moves on to the quantity,
    // replacing the choice made earlier in this method.
    if (editando && podeFocar(DBEdit2))
        setActiveControl(DBEdit2);
    MostraItem();
}

// --- checks the order window calls back --------------------------------------------------------

void TF_DigitacaoPedidoDetalheProduto::VerificaExpedicao()
{
    // The shipped amount is summed in the unit of the item's own quantity: units when it is sold
    // by unit, weight otherwise, so the two numbers can be compared.
    const bool unidade = item("TIPO_UNIDADE_MEDIDA").toString() == QLatin1String("U");
    Query q(&DataBase());
    q.setSqlText(QStringLiteral("SELECT /*PRG#270*/ SUM(COALESCE(%1, 0)) AS EXPEDIDO FROM "
                                "NUVRA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = :CHAVE")
                     .arg(unidade ? QStringLiteral("QUANTIDADE_EXPEDIDO")
                                  : QStringLiteral("QUANTIDADE_PESO")));
    q.setParam(QStringLiteral("CHAVE"), item("SEQUENCIAL_ITEM_PEDIDO"));
    // Reads the table and not the row on screen, so shipments recorded since the window opened
    // count. With 100 shipped, a quantity of 80 is refused and 100 is accepted. A new item has
    // nothing stored under its key and passes.
    q.open();
    const double expedido = q.isEmpty() ? 0 : numero(q.field(0).value());
    if (expedido > 0 && F_DigitacaoPedido->origem != QLatin1String("BO")
        && numero(item("QUANTIDADE")) < expedido)
        throw erp::Error(
            QStringLiteral(
                "Este Item está Expedido. Somente quantidades maiores do que a expedida (")
            + erp::formatFloat(QStringLiteral("###,###,##0.000"), expedido)
            + QStringLiteral(") serão aceitas."));
}

// Checks a typed commission against OldComissao, the percentage calculated when the product was
// left. Mode 0 forbids going below it and mode 1 going above: with 3 calculated and mode 0, 2.5 is
// refused while 3 and 4 pass. Users with no parameters, no right to see the commission or no mode
// are not restricted. The parameter name hides the Value type inside this function.
bool TF_DigitacaoPedidoDetalheProduto::ValidaPermissaoUsuario(double Value)
{
    if (!Q_Parametro_Funcionario->isActive() || Q_Parametro_Funcionario->isEmpty())
        return true;
    if (Q_Parametro_Funcionario->fieldByName(QStringLiteral("PERMITE_VISUALIZAR_COMISSAO"))
            .asInteger()
        != 1)
        return true;
    const erp::db::Field &modo = Q_Parametro_Funcionario->fieldByName(
        QStringLiteral("MODO_ALTERACAO_COMISSAO"));
    if (modo.isNull())
        return true;
    if (modo.asString().trimmed() == QLatin1String("0") && Value < OldComissao) {
        erp::ui::messageDlg(
            QStringLiteral("Usuário não possui permissão para reduzir o percentual de comissão!"),
            Icon::Information,
            {Result::Ok});
        return false;
    }
    if (modo.asString().trimmed() == QLatin1String("1") && Value > OldComissao) {
        erp::ui::messageDlg(
            QStringLiteral("Usuário não possui permissão para aumentar o percentual de comissão!"),
            Icon::Information,
            {Result::Ok});
        return false;
    }
    return true;
}

// Runs three checks on the item's price table, in order, and the first failure shows its message
// and aborts. A refusal is therefore not reported through the result, and the normal return is
// true.
bool TF_DigitacaoPedidoDetalheProduto::validaTabelaPrecoItem()
{
    // The table chosen for the item: its own when it has one, else the one it prices with.
    const Value sequencial = item("SEQUENCIAL_TABELA_PRECO").isNull()
                                 ? Value(vSequencialTabelaPreco)
                                 : item("SEQUENCIAL_TABELA_PRECO");
    // The checks work by table number and not by the single record, so records of TABELA_PRECO
    // that share the number are considered together.
    const Value numeroTabela = BuscaValorChave(QStringLiteral("NUVRA_VEN.TABELA_PRECO"),
                                               QStringLiteral("NUMERO_TABELA"),
                                               QStringLiteral("SEQUENCIAL_TABELA_PRECO"),
                                               QString(),
                                               sequencial);
    // Tells whether a text returns a row. Each parameter is set just when the text contains it, so
    // one helper serves the three different queries; a new parameter in a text needs its own line
    // here.
    const auto existe = [&](const QString &texto) {
        Query q(&DataBase());
        q.setSqlText(texto);
        if (q.findParam(QStringLiteral("NUMERO_TABELA")))
            q.setParam(QStringLiteral("NUMERO_TABELA"), numeroTabela);
        if (q.findParam(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO")))
            q.setParam(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"),
                       cabecalho("SEQUENCIAL_CONDICAO_PAGAMENTO"));
        if (q.findParam(QStringLiteral("CODIGO_REPRESENTANTE")))
            q.setParam(QStringLiteral("CODIGO_REPRESENTANTE"), cabecalho("CODIGO_REPRESENTANTE"));
        if (q.findParam(QStringLiteral("CODIGO_CLIENTE")))
            q.setParam(QStringLiteral("CODIGO_CLIENTE"), cabecalho("CODIGO_CLIENTE"));
        if (q.findParam(QStringLiteral("CODIGO_EMPRESA")))
            q.setParam(QStringLiteral("CODIGO_EMPRESA"), cabecalho("CODIGO_EMPRESA"));
        if (q.findParam(QStringLiteral("DESCENTRALIZADA")))
            q.setParam(QStringLiteral("DESCENTRALIZADA"),
                       Value(numero(
                           F_DigitacaoPedido->Q_Parametros->isActive()
                                   && !F_DigitacaoPedido->Q_Parametros->isEmpty()
                                   && F_DigitacaoPedido->Q_Parametros->findField(
                                       QStringLiteral("TABELA_PRECO_DESCENTRALIZADA"))
                               ? F_DigitacaoPedido->Q_Parametros
                                     ->fieldByName(QStringLiteral("TABELA_PRECO_DESCENTRALIZADA"))
                                     .value()
                               : Value())));
        q.open();
        return !q.isEmpty();
    };
    const auto recusa = [](const QString &texto) {
        aviso(texto);
        erp::abort();
    };
    // What is required depends on the price type: UN accepts whatever payment condition the order
    // has, CA needs the condition listed for the table, and CO needs at least one item price
    // registered with it. A table of some other type is refused.
    if (!existe(QStringLiteral(R"(
SELECT /*PRG#270*/ 1 FROM NUVRA_VEN.TABELA_PRECO T
 WHERE T.NUMERO_TABELA = :NUMERO_TABELA
   AND (T.TIPO_PRECO = 'UN'
        OR (T.TIPO_PRECO = 'CA'
            AND EXISTS (SELECT 1 FROM NUVRA_VEN.TABELA_PRECO_CONDICAO TC
                         WHERE TC.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO
                           AND TC.SEQUENCIAL_CONDICAO_PAGAMENTO = :SEQUENCIAL_CONDICAO_PAGAMENTO))
        OR (T.TIPO_PRECO = 'CO'
            AND EXISTS (SELECT 1 FROM NUVRA_VEN.ITEM_PRECO IP
                         WHERE IP.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO
                           AND IP.SEQUENCIAL_CONDICAO_PAGAMENTO = :SEQUENCIAL_CONDICAO_PAGAMENTO))))")))
        recusa(QStringLiteral("Esta Condição de Pagamento informada no Pedido não está cadastrada "
                              "para a tabela de preço informada neste Item !"));
    // The latest date decides. A table with a B occurrence on day 1 and a different one on day 5
    // is open again; if several fall on the latest date, one B among them is enough to block it.
    if (existe(QStringLiteral(R"(
SELECT /*PRG#270*/ 1 FROM NUVRA_VEN.OCORRENCIA_TABELA_PRECO O
  JOIN NUVRA_VEN.TABELA_PRECO T ON T.SEQUENCIAL_TABELA_PRECO = O.SEQUENCIAL_TABELA_PRECO
 WHERE T.NUMERO_TABELA = :NUMERO_TABELA
   AND O.SITUACAO = 'B'
   AND O.DATA = (SELECT MAX(O2.DATA) FROM NUVRA_VEN.OCORRENCIA_TABELA_PRECO O2
                   JOIN NUVRA_VEN.TABELA_PRECO T2
                     ON T2.SEQUENCIAL_TABELA_PRECO = O2.SEQUENCIAL_TABELA_PRECO
                  WHERE T2.NUMERO_TABELA = :NUMERO_TABELA))")))
        recusa(QStringLiteral("Não é possível realizar esta operação com uma Tabela Bloqueada!"));
    // The customer's own list takes precedence. If the customer has tables assigned, this one must
    // be among them, and the representative's tables count just for customers without a list. The
    // company is compared when the decentralised parameter is 1, and otherwise tables of other
    // companies pass as well.
    if (!existe(QStringLiteral(R"(
SELECT /*PRG#270*/ 1 FROM NUVRA_VEN.TABELA_PRECO T
 WHERE T.NUMERO_TABELA = :NUMERO_TABELA
   AND (COALESCE(:DESCENTRALIZADA, 0) <> 1 OR T.CODIGO_EMPRESA = :CODIGO_EMPRESA)
   AND ((EXISTS (SELECT 1 FROM NUVRA_VEN.TABELA_PRECO_REPRESENTANTE TR
                  WHERE TR.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO
                    AND TR.CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE)
         AND NOT EXISTS (SELECT 1 FROM NUVRA_FIN.CLIENTE_TABELA_PRECO CT
                          WHERE CT.CODIGO_CLIENTE = :CODIGO_CLIENTE))
        OR EXISTS (SELECT 1 FROM NUVRA_FIN.CLIENTE_TABELA_PRECO CT
                    WHERE CT.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO
                      AND CT.CODIGO_CLIENTE = :CODIGO_CLIENTE)))")))
        recusa(QStringLiteral("Essa Tabela de Preço não pertence ao Cliente ou ao Representante!"));
    return true;
}

// Sends the user back to the edit that can be corrected: the product for a new item and the
// quantity for an existing one, whose product edit is disabled.
void TF_DigitacaoPedidoDetalheProduto::FocaEditAposMensagem()
{
    if (itemInserindo()) {
        if (podeFocar(Codigo_Produto))
            setActiveControl(Codigo_Produto);
    } else if (itemEditando()) {
        if (podeFocar(DBEdit2))
            setActiveControl(DBEdit2);
    }
}

// --- product entry and pricing -----------------------------------------------------------------

void TF_DigitacaoPedidoDetalheProduto::B_ProdutoClick()
{
    // The F3 key reaches this method without going through the button, so the button's enabled
    // state has to be tested here as well.
    if (!B_Produto->isEnabled())
        return;
    setActiveControl(Codigo_Produto);
    // Offers products from the representative's lines that have a price in the current table, and
    // for type CO a price for the order's payment condition. A positive return note narrows the
    // list to the materials on that note. Grouping removes the repeats that the joins produce when
    // a product has several prices.
    const Value codigo = F_PesquisaGlobal5->Open(
        QStringLiteral(
            "SELECT SUBSTR(PR.DESCRICAO, 1, 70) AS \"Descrição\", PR.CODIGO_PRODUTO AS \"Código\"\n"
            "  FROM NUVRA_VEN.PRODUTO PR\n"
            "  JOIN NUVRA_VEN.LINHA_REPRESENTANTE LR ON LR.SEQUENCIAL_LINHA = PR.SEQUENCIAL_LINHA\n"
            "  JOIN NUVRA_VEN.ITEM_PRECO IP ON IP.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO\n"
            " WHERE LR.CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE\n"
            "   AND IP.SEQUENCIAL_TABELA_PRECO = :SEQUENCIAL_TABELA_PRECO\n"
            "   AND (:TIPO_PRECO <> 'CO' OR IP.SEQUENCIAL_CONDICAO_PAGAMENTO = "
            ":SEQUENCIAL_CONDICAO_PAGAMENTO)\n"
            "   AND (COALESCE(:NOTA_DEVOLUCAO, 0) <= 0 OR EXISTS (\n"
            "        SELECT 1 FROM NUVRA_MAT.ITEM_ENTRADA IE\n"
            "         WHERE IE.SEQUENCIAL_NOTA_ENTRADA = :NOTA_DEVOLUCAO\n"
            "           AND IE.CODIGO_MATERIAL = PR.CODIGO_MATERIAL))\n"
            " GROUP BY PR.DESCRICAO, PR.CODIGO_PRODUTO\n"
            " ORDER BY PR.DESCRICAO"),
        {{QStringLiteral("CODIGO_REPRESENTANTE"), cabecalho("CODIGO_REPRESENTANTE")},
         {QStringLiteral("SEQUENCIAL_TABELA_PRECO"), Value(vSequencialTabelaPreco)},
         {QStringLiteral("TIPO_PRECO"), Value(cabecalho("TIPO_PRECO").toString())},
         {QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"),
          cabecalho("SEQUENCIAL_CONDICAO_PAGAMENTO")},
         {QStringLiteral("NOTA_DEVOLUCAO"), cabecalho("NOTA_DEVOLUCAO")}},
        2,
        1,
        3,
        pgWordSearch);
    if (codigo.isNull())
        return;
    // Writing the field does not move the focus, so the exit work is called by hand; without it
    // the chosen product would have no name, price or defaults.
    poeItem("CODIGO_PRODUTO", codigo);
    Codigo_ProdutoExit();
}

// Remembers the product on entry, so that leaving the edit without a change does not reset the
// defaults, and makes the price editable again for the product about to be entered.
void TF_DigitacaoPedidoDetalheProduto::Codigo_ProdutoEnter()
{
    Old_produto = item("CODIGO_PRODUTO").toString();
    DBEdit3->setEnabled(true);
}

// The central step of product entry. It checks the code against table, representative and
// material, fills the item's defaults and its price, then handles commission, stock, customer code
// and campaign. The product keys must be stored before the price is looked up. With an empty edit
// the first part is skipped, but the commission, customer code and campaign sections still run.
void TF_DigitacaoPedidoDetalheProduto::Codigo_ProdutoExit()
{
    Q_Disponibilidade->close();
    const Value header = cabecalho("CODIGO_REPRESENTANTE");
    if (!Codigo_Produto->text().trimmed().isEmpty()) {
        New_produto = item("CODIGO_PRODUTO").toString();
        {
            // A product without a price in the current table cannot be sold with it. The code and
            // name are cleared before the message, so the row no longer holds the refused product
            // when the work aborts.
            Query q(&DataBase());
            q.setSqlText(TextoProdutoTabelaPreco());
            q.setParam(QStringLiteral("SEQUENCIAL_TABELA_PRECO"), Value(vSequencialTabelaPreco));
            q.setParam(QStringLiteral("CODIGO_PRODUTO"), item("CODIGO_PRODUTO"));
            q.setParam(QStringLiteral("TIPO_PRECO"), Value(cabecalho("TIPO_PRECO").toString()));
            q.setParam(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"),
                       cabecalho("SEQUENCIAL_CONDICAO_PAGAMENTO"));
            q.setParam(QStringLiteral("NOTA_DEVOLUCAO"), cabecalho("NOTA_DEVOLUCAO"));
            q.open();
            if (q.isEmpty()) {
                poeItem("CODIGO_PRODUTO", Value());
                poeItem("NOME", Value());
                setActiveControl(Codigo_Produto);
                aviso(QStringLiteral("Este produto não pertence à tabela de preço selecionada ! "));
                erp::abort();
            }
        }
        // Both unit columns prefer UNIDADE_PESO and fall back to CODIGO_UNIDADE_MEDIDA, so code
        // and description refer to the same unit. The outer joins keep products whose unit or
        // material record is absent.
        Query produto(&DataBase());
        produto.setSqlText(QStringLiteral(
            "SELECT /*PRG#270*/ PR.SEQUENCIAL_PRODUTO, PR.DESCRICAO, PR.TIPO_UNIDADE_EXPEDICAO,\n"
            "       U.DESCRICAO AS DESC_UNIDADE, PR.FORMA_EXPEDICAO_PADRAO,\n"
            "       COALESCE(PR.UNIDADE_PESO, PR.CODIGO_UNIDADE_MEDIDA) AS UNIDADE,\n"
            "       M.TIPO_MATERIAL, PR.CODIGO_MATERIAL, PR.SEQUENCIAL_LINHA,\n"
            "       PR.PERMITE_CARREGAR_PRODUCAO_DIA, PR.TIPO_CLASSIFICACAO\n"
            "  FROM NUVRA_VEN.PRODUTO PR\n"
            "  LEFT JOIN NUVRA_MAT.UNIDADE_MEDIDA U\n"
            "         ON U.CODIGO_UNIDADE_MEDIDA = COALESCE(PR.UNIDADE_PESO, "
            "PR.CODIGO_UNIDADE_MEDIDA)\n"
            "  LEFT JOIN NUVRA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = PR.CODIGO_MATERIAL\n"
            " WHERE PR.CODIGO_PRODUTO = :CODIGO_PRODUTO"));
        produto.setParam(QStringLiteral("CODIGO_PRODUTO"), item("CODIGO_PRODUTO"));
        produto.open();
        const auto p = [&produto](const char *campo) {
            return produto.isEmpty() ? Value()
                                     : produto.fieldByName(QString::fromUtf8(campo)).value();
        };
        // Defaults are applied to a new item whose product really changed, so that coming back to
        // the edit does not undo the user's choices; an order with a return note keeps what the
        // row has. Material type S, the simplified process and indirect export give mode B.
        // Otherwise the product's default applies, and a default other than L also becomes B.
        if (itemInserindo() && New_produto != Old_produto && cabecalho("NOTA_DEVOLUCAO").isNull()) {
            QString modo;
            if (p("TIPO_MATERIAL").toString() == QLatin1String("S")) {
                AdrockDBRadioGroup2->setEnabled(false);
                modo = QStringLiteral("B");
            } else if (F_DigitacaoPedido->ProcessoSimplificadoExpedicaoManual) {
                AdrockDBRadioGroup2->setEnabled(false);
                modo = QStringLiteral("B");
            } else if (ExportacaoIndireta()) {
                modo = QStringLiteral("B");
            } else {
                modo = p("FORMA_EXPEDICAO_PADRAO").toString() == QLatin1String("L")
                           ? QStringLiteral("L")
                           : QStringLiteral("B");
            }
            poeItem("MODO_EMBARQUE", Value(modo));
            poeItem("DESC_UNIDADE_PRODUTO", p("DESC_UNIDADE"));
            poeItem("TIPO_UNIDADE_MEDIDA", p("TIPO_UNIDADE_EXPEDICAO"));
            poeItem("CODIGO_UNIDADE_MEDIDA", p("UNIDADE"));
        }
        // Requires the product's line to be released for the representative. Here the method
        // clears the code and returns instead of aborting, so the caller goes on, and the pricing
        // and campaign steps below are not reached.
        Query linha(&DataBase());
        linha.setSqlText(TextoLinhaRepresentante());
        linha.setParam(QStringLiteral("CODIGO_REPRESENTANTE"), header);
        linha.setParam(QStringLiteral("CODIGO_PRODUTO"), item("CODIGO_PRODUTO"));
        linha.open();
        if (linha.isEmpty()) {
            aviso(QStringLiteral("Este produto pertence a uma linha que não está liberada para o "
                                 "agente.\rVerifique as preferências do cadastro do agente."));
            poeItem("CODIGO_PRODUTO", Value());
            setActiveControl(Codigo_Produto);
            return;
        }
        // Acts on a changed product even for an existing item. A product of another class than CCO
        // also loses the slaughter destination, so that no value stays behind in fields the user
        // can no longer see.
        if (item("CODIGO_PRODUTO").toString() != Old_produto) {
            poeItem("PERMITE_CARREGAR_PRODUCAO_DIA", p("PERMITE_CARREGAR_PRODUCAO_DIA"));
            const bool abate = p("TIPO_CLASSIFICACAO").toString() == QLatin1String("CCO");
            mostraDestinoAbate(abate);
            if (!abate) {
                poeItem("ID_DESTINO_ABATE", Value());
                poeItem("DESCRICAO_DESTINO_ABATE", Value());
            }
        }
        poeItem("NOME", p("DESCRICAO"));
        // A material whose TIPO is B is blocked, and the abort keeps the price and stock lookups
        // from running for it.
        Q_Verifica->close();
        Q_Verifica->setParam(QStringLiteral("CODIGO_MATERIAL"), p("CODIGO_MATERIAL"));
        Q_Verifica->open();
        if (!Q_Verifica->isEmpty()
            && Q_Verifica->fieldByName(QStringLiteral("TIPO")).asString() == QLatin1String("B")) {
            erp::ui::messageBox(
                QStringLiteral("Não é possível realizar esta operação com um material bloqueado"),
                QStringLiteral("Material bloqueado"),
                erp::ui::MB_OK | erp::ui::MB_ICONWARNING);
            setActiveControl(Codigo_Produto);
            erp::abort();
        }
        // Whether a discount may be typed depends on the link between the representative and the
        // line, hence the use of the query opened for that check above.
        const bool desconto = numero(linha.fieldByName(QStringLiteral("DESCONTO")).value()) != 0;
        DBEdit5->setEnabled(desconto);
        Q_Linha->close();
        Q_Linha->setParam(QStringLiteral("CODIGO_PRODUTO"), item("CODIGO_PRODUTO"));
        Q_Linha->open();
        // The line is kept in the order detail window because BuscaPrecoProduto passes it to the
        // price query from there; it has to be updated before the price lookup further down.
        if (!Q_Linha->isEmpty() && F_DigitacaoPedidoDetalhe)
            F_DigitacaoPedidoDetalhe->sequencial_linha = int(Q_Linha->field(0).asInteger());
        if (!item("CODIGO_PRODUTO").isNull()) {
            // BuscaPrecoProduto finds the price by this member and not by the code it receives, so
            // it has to be current before the lookup; abreDisponibilidade reads the code from the
            // item row.
            sequencial_produto = numero(p("SEQUENCIAL_PRODUTO"));
            poeItem("SEQUENCIAL_PRODUTO", p("SEQUENCIAL_PRODUTO"));
            if (!produto.isEmpty())
                abreDisponibilidade();
        }
        const QString codigo = item("CODIGO_PRODUTO").toString();
        // A surcharge condition on the order takes away the freedom to type a price, even when the
        // table allows it: the price then has to come from the lookup.
        const bool comAcrescimo = numero(cabecalho("CONDICAO_DESCONTO_ACRESCER")) == 1;
        const int auxiliar = F_DigitacaoPedidoDetalhe
                                 ? F_DigitacaoPedidoDetalhe->vExigeInfQtdeAuxiliar
                                 : 0;
        // Quantities negotiated per item make the price depend on the quantity, so it is looked up
        // whatever the state. A new item gets a price unless the user is free to type one.
        if (F_DigitacaoPedido->vQtdeNegociadaPorItem) {
            poeItem("VALOR_UNITARIO", Value(BuscaPrecoProduto(codigo)));
        } else if (itemInserindo()) {
            if (auxiliar == 1)
                poeItem("CODIGO_UNIDADE_MEDIDA", p("UNIDADE"));
            if (!(AlteraPreco && !comAcrescimo))
                poeItem("VALOR_UNITARIO", Value(BuscaPrecoProduto(codigo)));
        } else if (itemEditando()) {
            erp::db::Field *f = Item().findField(QStringLiteral("CODIGO_PRODUTO"));
            // An existing item keeps its price unless the product differs from the stored one, or
            // the price is empty and the user is not free to type it. Confirming the same product
            // therefore does not replace an agreed price.
            if (((!AlteraPreco || comAcrescimo) && item("VALOR_UNITARIO").isNull())
                || (f && f->oldValue().toString() != f->value().toString()))
                poeItem("VALOR_UNITARIO", Value(BuscaPrecoProduto(codigo)));
        }
    }

    Q_Comissao->close();
    Q_Comissao->setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), cabecalho("SEQUENCIAL_PEDIDO"));
    Q_Comissao->open();
    if (!Q_Parametro_Funcionario->isActive())
        Q_Parametro_Funcionario->open();
    const auto comissao = [this](const char *campo) {
        return Q_Comissao->isEmpty() ? Value()
                                     : Q_Comissao->fieldByName(QString::fromUtf8(campo)).value();
    };
    // Both sides must agree: the order must allow a commission per item and the user must have the
    // right to see it. Otherwise the commission is neither calculated nor shown here.
    if (numero(comissao("ALTERA_COMISSAO_ITEM_PEDIDO")) == 1 && !Q_Parametro_Funcionario->isEmpty()
        && Q_Parametro_Funcionario->fieldByName(QStringLiteral("PERMITE_VISUALIZAR_COMISSAO"))
                   .asInteger()
               == 1) {
        Query q(&DataBase());
        q.setSqlText(QStringLiteral("SELECT /*PRG#270*/ NUVRA_VEN.PKG_PEDIDO__COMISSAO("
                                    ":SEQUENCIAL_PEDIDO, :SEQUENCIAL_PRODUTO, "
                                    ":SEQUENCIAL_TABELA_PRECO) AS COMISSAO"));
        q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), cabecalho("SEQUENCIAL_PEDIDO"));
        q.setParam(QStringLiteral("SEQUENCIAL_PRODUTO"), Value(sequencial_produto));
        q.setParam(QStringLiteral("SEQUENCIAL_TABELA_PRECO"), item("SEQUENCIAL_TABELA_PRECO"));
        q.open();
        const Value resultado = q.field(0).value();
        // A null result is accepted when the order uses its own commission, has no commission
        // type, or has one with COMPOSICAO R. In the remaining case it points to an incomplete
        // setup, and the entry stops.
        if (numero(comissao("UTILIZA_COMISSAO_PEDIDO")) == 0
            && !comissao("ID_TIPO_COMISSAO").isNull()
            && comissao("COMPOSICAO").toString() != QLatin1String("R") && resultado.isNull()) {
            aviso(QStringLiteral("Verifique a configuração do Tipo de Comissão do Agente: !"));
            erp::abort();
        }
        const double Comissao = numero(resultado);
        if (!itemEditando() && !itemInserindo())
            Item().edit();
        // The calculated commission fills a new item or an empty field, while a value already
        // stored is kept. OldComissao takes the calculated one in both cases, as the reference for
        // ValidaPermissaoUsuario.
        if (itemInserindo() || item("COMISSAO").isNull()) {
            poeItem("COMISSAO", Value(Comissao));
            OldComissao = Comissao;
        } else {
            OldComissao = Comissao;
        }
        mostraComissao(true);
    }
    if (!Codigo_Produto->text().trimmed().isEmpty())
        Estoque_Vendas(Codigo_Produto->text().trimmed().toDouble());
    const int xml = F_DigitacaoPedidoDetalhe ? F_DigitacaoPedidoDetalhe->vExigeInfPedidoCompraXML
                                             : 0;
    // Suggests the customer's product code found by the query on earlier entries, just when the
    // edit is blank, so a code the user typed or one already stored is not overwritten.
    if (xml == 1 && !Codigo_Produto->text().trimmed().isEmpty()
        && edtCodigoProdutoCliente->text().trimmed().isEmpty()) {
        Q_CodigoProdutoClienteAnterior->close();
        Q_CodigoProdutoClienteAnterior->setParam(QStringLiteral("CODIGO_PRODUTO"),
                                                 item("CODIGO_PRODUTO"));
        Q_CodigoProdutoClienteAnterior->setParam(QStringLiteral("SEQUENCIAL_PEDIDO"),
                                                 cabecalho("SEQUENCIAL_PEDIDO"));
        Q_CodigoProdutoClienteAnterior->setParam(QStringLiteral("CODIGO_EMPRESA"),
                                                 cabecalho("CODIGO_EMPRESA"));
        Q_CodigoProdutoClienteAnterior->setParam(QStringLiteral("CODIGO_CLIENTE"),
                                                 cabecalho("CODIGO_CLIENTE"));
        Q_CodigoProdutoClienteAnterior->open();
        if (!Q_CodigoProdutoClienteAnterior->isEmpty())
            poeItem("CODIGO_PRODUTO_CLIENTE", Q_CodigoProdutoClienteAnterior->field(0).value());
    }
    if (item("CODIGO_PRODUTO").isNull()) {
        PnlItemPedidoCampanhaFIFO->setVisible(false);
    } else {
        // The campaign panel appears when the product has campaigns for this order, and the focus
        // then goes there. When there are none, a campaign left over from the previous product is
        // removed, because BuscaPrecoProduto passes the item's campaign to the price query.
        Query q(&DataBase());
        q.setSqlText(TextoCampanhasProduto());
        q.setParam(QStringLiteral("CODIGO_PRODUTO"), item("CODIGO_PRODUTO"));
        q.setParam(QStringLiteral("DATA_EMISSAO"), cabecalho("DATA_EMISSAO"));
        q.setParam(QStringLiteral("CODIGO_EMPRESA"), cabecalho("CODIGO_EMPRESA"));
        q.setParam(QStringLiteral("CODIGO_ENTIDADE_REPRESENTANTE"),
                   cabecalho("CODIGO_ENTIDADE_REPRESENTANTE"));
        q.setParam(QStringLiteral("NUMERO_TABELA"), cabecalho("NUMERO_TABELA"));
        q.open();
        PnlItemPedidoCampanhaFIFO->setVisible(!q.isEmpty());
        if (!q.isEmpty()) {
            if (podeFocar(edtI_CamanhaFIFO))
                setActiveControl(edtI_CamanhaFIFO);
        } else {
            poeItem("ID_CAMPANHA_FIFO", Value());
        }
    }
    // Repeated at the end because the product defaults above may have changed the group; rights
    // and the simplified process have the last word.
    HabilitaFormaExpedicao();
    QApplication::processEvents();
}

// Looks up the price for the product in sequencial_produto, the table in vSequencialTabelaPreco
// and the line kept in the order window. The code passed in is not used, so callers must have set
// these three beforehand. Besides returning the price it updates v_preco_tabela and the note
// beside the edit.
double TF_DigitacaoPedidoDetalheProduto::BuscaPrecoProduto(const QString &CodigoProduto)
{
    Q_UNUSED(CodigoProduto);
    lb_descricao_preco->setText(QString());
    // The label lbMedia doubles as the store of the current average. It is recalculated just when
    // it holds no positive number, and the multiplier is then derived from its text, so a change
    // to the label's format affects prices as well.
    double media = 0;
    if (!erp::parseFloat(lbMedia->text(), media) || media <= 0)
        CalculaMedia();
    const double multiplicador = MultiplicadorMedia(lbMedia->text());
    if (!F_DigitacaoPedidoDetalhe)
        throw erp::Error(QStringLiteral("A janela do item não tem pedido."));
    Query &ppl = *F_DigitacaoPedidoDetalhe->Q_PPL_TABELA_PRECO;
    ppl.close();
    ppl.setParam(QStringLiteral("SEQ_TABELA_PRECO"), Value(vSequencialTabelaPreco));
    ppl.setParam(QStringLiteral("SEQ_PRODUTO"), Value(sequencial_produto));
    ppl.setParam(QStringLiteral("CODIGO_EMPRESA"),
                 F_DigitacaoPedido->Q_Empresa->fieldByName(QStringLiteral("CODIGO_EMPRESA")).value());
    ppl.setParam(QStringLiteral("CODIGO_CLIENTE"), cabecalho("CODIGO_CLIENTE"));
    ppl.setParam(QStringLiteral("SEQ_CONDICAO_PAGAMENTO"),
                 cabecalho("SEQUENCIAL_CONDICAO_PAGAMENTO"));
    ppl.setParam(QStringLiteral("DATA"), cabecalho("DATA_EMISSAO"));
    ppl.setParam(QStringLiteral("SEQUENCIAL_REGIAO_VENDA"), cabecalho("SEQUENCIAL_REGIAO_VENDA"));
    ppl.setParam(QStringLiteral("CODIGO_REPRESENTANTE"), cabecalho("CODIGO_REPRESENTANTE"));
    ppl.setParam(QStringLiteral("SEQ_ESPECIE_COBRANCA"), cabecalho("ID_ESPECIE_COBRANCA"));
    ppl.setParam(QStringLiteral("ID_SECAO_COMERCIAL"), cabecalho("ID_SECAO_COMERCIAL"));
    ppl.setParam(QStringLiteral("SEQUENCIAL_LINHA"),
                 Value(F_DigitacaoPedidoDetalhe->sequencial_linha));
    ppl.setParam(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), item("SEQUENCIAL_ITEM_PEDIDO"));
    ppl.setParam(QStringLiteral("ID_CAMPANHA_FIFO"), item("ID_CAMPANHA_FIFO"));
    // The price can depend on volume, passed in one of two ways. With the product mix, the larger
    // of the item total and the planned quantity counts and the weight is 0: 500 against 800
    // planned sends 800. Otherwise the weight counts: kilos as typed, units times the multiplier,
    // so 10 units at 2.5 send 25.
    if (F_DigitacaoPedido->vExibirQtdeNegociadaMixProduto) {
        const double total = numero(item("TOTAL_QUANTIDADE_ITEM"));
        const double prevista = numero(cabecalho("QUANTIDADE_PREVISTA"));
        ppl.setParam(QStringLiteral("PESO"), Value(0.0));
        ppl.setParam(QStringLiteral("QUANTIDADE_PREVISTA"),
                     Value(total > prevista ? total : prevista));
    } else {
        ppl.setParam(QStringLiteral("QUANTIDADE_PREVISTA"), Value(0.0));
        const double quantidade = numero(item("QUANTIDADE"));
        ppl.setParam(QStringLiteral("PESO"),
                     Value(item("TIPO_UNIDADE_MEDIDA").toString() == QLatin1String("P")
                               ? quantidade
                               : quantidade * multiplicador));
    }
    ppl.open();
    // No row, or a column the query lacks, gives 0, so EscolhePrecoProduto can treat the five
    // prices alike without checks for null.
    const auto preco = [&ppl](const char *campo) {
        erp::db::Field *f = ppl.isEmpty() ? nullptr : ppl.findField(QString::fromUtf8(campo));
        return f ? ArredondaValor(4, numero(f->value())) : 0.0;
    };
    PrecosProduto precos;
    precos.PRECO_MINIMO = preco("PRECO_MINIMO");
    precos.PRECO_TABELA = preco("PRECO_TABELA");
    precos.PRECO_LIBERADO = preco("PRECO_LIBERADO");
    precos.PRECO_PROMOCAO = preco("PRECO_PROMOCAO");
    precos.PRECO_ACORDO = preco("PRECO_ACORDO");
    // The five candidates are weighed in one place, and its result has three parts: the price
    // returned to the caller, the table value kept in v_preco_tabela and the note that tells the
    // user which price was taken.
    const PrecoEscolhido escolha = EscolhePrecoProduto(precos);
    v_preco_tabela = escolha.ValorTabela;
    lb_descricao_preco->setText(escolha.Nota);
    return escolha.Preco;
}

// Works out the average weight or the number of units. It leaves the weight in xPeso, which
// Valor_Total uses as a factor, and the text in lbMedia, which BuscaPrecoProduto reads. Real
// shipped figures come first, then an estimate from stock or from the product record.
void TF_DigitacaoPedidoDetalheProduto::CalculaMedia()
{
    xPeso = 0;
    MediaPeso = 0;
    MediaQuantidade = 0;
    Query expedido(&DataBase());
    // An aggregate without GROUP BY returns one row even when nothing matches; the HAVING clause
    // drops it, so an item not yet stored gives an empty result instead of a row of nulls.
    expedido.setSqlText(QStringLiteral(
        "SELECT /*PRG#270*/ SUM(COALESCE(QUANTIDADE_PESO, 0)) AS PESO,\n"
        "       SUM(COALESCE(QUANTIDADE_EXPEDIDO, 0)) AS UNIDADES\n"
        "  FROM NUVRA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = :SEQUENCIAL_ITEM_PEDIDO\n"
        "HAVING COUNT(*) > 0"));
    expedido.setParam(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), item("SEQUENCIAL_ITEM_PEDIDO"));
    expedido.open();
    double peso = 0;
    double unidades = 0;
    if (!expedido.isEmpty()) {
        peso = numero(expedido.field(0).value());
        unidades = numero(expedido.field(1).value());
        xPeso = peso;
        MediaPeso = peso;
    }
    const bool unidade = item("TIPO_UNIDADE_MEDIDA").toString() == QLatin1String("U");
    const bool kg = item("CODIGO_UNIDADE_MEDIDA").toString() == QLatin1String("KG");
    // An item already shipped uses what really went out. By weight it shows the units shipped; by
    // unit it shows the weight of one, so 250 kilos in 100 units give 2.5. The zero tests prevent
    // a division by zero, and the early return keeps the estimates below from replacing these
    // figures.
    if (numero(item("EXPEDIDO_ITEM")) == 1 && peso != 0 && unidades != 0) {
        if (!unidade) {
            lbDescMedia->setText(QStringLiteral("Unidade Média :"));
            MediaQuantidade = int(unidades);
            lbMedia->setText(erp::formatFloat(QStringLiteral(",0"), MediaQuantidade));
        } else {
            lbDescMedia->setText(QStringLiteral("Peso Médio :"));
            if (!kg) {
                lbMedia->setText(QStringLiteral("0,000"));
            } else {
                xPeso = peso / unidades;
                lbMedia->setText(erp::formatFloat(QStringLiteral(",0.000"), xPeso));
            }
        }
        return;
    }
    const bool reservado = numero(
                               F_DigitacaoPedido->Q_Parametros->isActive()
                                       && !F_DigitacaoPedido->Q_Parametros->isEmpty()
                                       && F_DigitacaoPedido->Q_Parametros->findField(
                                           QStringLiteral("UTILIZA_ESTOQUE_RESERVADO"))
                                   ? F_DigitacaoPedido->Q_Parametros
                                         ->fieldByName(QStringLiteral("UTILIZA_ESTOQUE_RESERVADO"))
                                         .value()
                                   : Value())
                           == 1;
    // An absent product gives nullopt, while a product found with no weight goes through numero.
    // The difference matters below, where nullopt leaves xPeso and MediaPeso as they are.
    const auto pesoLiquido = [this]() -> std::optional<double> {
        Query q(&DataBase());
        q.setSqlText(QStringLiteral("SELECT /*PRG#270*/ PESO_LIQUIDO FROM NUVRA_VEN.PRODUTO "
                                    "WHERE SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO"));
        q.setParam(QStringLiteral("SEQUENCIAL_PRODUTO"), item("SEQUENCIAL_PRODUTO"));
        q.open();
        if (q.isEmpty())
            return std::nullopt;
        return numero(q.field(0).value());
    };
    std::optional<double> pesoProduto;
    // Without reserved stock the net weight of the product record is the estimate. With it, a
    // database function gives the average for the warehouse found in FormShow at the server's
    // date, and a null from it leaves the weight undefined for the fallback.
    if (!reservado) {
        pesoProduto = pesoLiquido();
    } else {
        Query q(&DataBase());
        q.setSqlText(QStringLiteral(
            "SELECT /*PRG#270*/ NUVRA_VEN.PKG_ITEM_PEDIDO__PESO_MEDIO(:SEQUENCIAL_PRODUTO, "
            ":CODIGO_EMPRESA, CAST(:DATA AS timestamp), :CODIGO_ALMOXARIFADO) AS PESO"));
        q.setParam(QStringLiteral("SEQUENCIAL_PRODUTO"), item("SEQUENCIAL_PRODUTO"));
        q.setParam(QStringLiteral("CODIGO_EMPRESA"), cabecalho("CODIGO_EMPRESA"));
        q.setParam(QStringLiteral("DATA"), Value(DataServidor()));
        q.setParam(QStringLiteral("CODIGO_ALMOXARIFADO"), Value(Codigo_Almoxarifado));
        q.open();
        if (!q.isEmpty() && !q.field(0).isNull())
            pesoProduto = numero(q.field(0).value());
    }
    if (pesoProduto) {
        xPeso = *pesoProduto;
        MediaPeso = *pesoProduto;
    }
    // When the stock average is absent or zero, the net weight stands in for it. MediaPeso then
    // covers the whole quantity: a net weight of 2.5 and a quantity of 10 give 25, while xPeso
    // stays at 2.5 per unit.
    if ((!pesoProduto || *pesoProduto == 0) && reservado) {
        if (const std::optional<double> liquido = pesoLiquido()) {
            xPeso = *liquido;
            MediaPeso = *liquido * numero(item("QUANTIDADE"));
        }
    }
    // Items by weight turn their quantity into a number of units through MediaQuantidadeItem.
    // Items by unit show the average weight just when the product is measured in KG, since a
    // weight has no meaning for other units.
    if (!unidade) {
        lbDescMedia->setText(QStringLiteral("Unidade Média :"));
        MediaQuantidade = MediaQuantidadeItem(numero(item("QUANTIDADE")), xPeso);
        lbMedia->setText(erp::formatFloat(QStringLiteral(",0"), MediaQuantidade));
    } else {
        lbDescMedia->setText(QStringLiteral("Peso Médio :"));
        lbMedia->setText(kg ? erp::formatFloat(QStringLiteral(",0.000"), xPeso)
                            : QStringLiteral("0,000"));
    }
}

// Recalculates and stores the item total. The average has to be computed first because xPeso
// enters the product; the exit handlers of quantity, price, discount and commission end up here,
// as do both ways of saving.
void TF_DigitacaoPedidoDetalheProduto::Valor_Total()
{
    CalculaMedia();
    // An item counted in units but priced per kilo needs the weight as a factor: for 10 units with
    // an xPeso of 2.5, the factor passed is 2.5. In other cases it is 1.0, because the quantity is
    // already in the unit the price refers to.
    const bool porQuilo = item("TIPO_UNIDADE_MEDIDA").toString() == QLatin1String("U")
                          && item("CODIGO_UNIDADE_MEDIDA").toString() == QLatin1String("KG");
    const bool moeda = numero(BuscaConfig(QStringLiteral("CODIGO_PAIS_EMPRESA"))) == 5860
                       && numero(BuscaConfig(QStringLiteral("MOEDA_ESTRANGEIRA1")))
                              == IndiceDolarTabela;
    const double valor = ValorTotalItem(numero(item("VALOR_UNITARIO")),
                                        numero(item("QUANTIDADE")),
                                        porQuilo ? xPeso : 1.0,
                                        numero(item("DESCONTO")),
                                        !moeda);
    // Reached also when the user merely passes through an edit of a browsed row, so the row is
    // opened before the total is written.
    if (!itemEditando() && !itemInserindo())
        Item().edit();
    poeItem("VALOR_TOTAL", Value(valor));
}

// --- quantity, price, discount, commission, unit type and shipping mode -----------------------

void TF_DigitacaoPedidoDetalheProduto::DBEdit2Enter()
{
    vUnidadeMedida = item("TIPO_UNIDADE_MEDIDA").toString() == QLatin1String("U")
                         ? QStringLiteral("UN")
                         : QStringLiteral("KG");
    // Price, stock and availability all start from the product, so a quantity is not accepted
    // before one has been entered.
    if (Codigo_Produto->text().trimmed().isEmpty() && podeFocar(Codigo_Produto))
        setActiveControl(Codigo_Produto);
    // Baseline for DBEdit2Exit, which skips the new price and total when the quantity comes back
    // unchanged.
    Old_quantidade = numero(item("QUANTIDADE"));
}

void TF_DigitacaoPedidoDetalheProduto::DBEdit2Exit()
{
    // The check against shipped quantities is made while the window has an active control. It
    // comes before the test for changes, so a quantity below the shipped one is refused even if it
    // was not altered this time.
    if (activeControl())
        VerificaExpedicao();
    New_quantidade = numero(item("QUANTIDADE"));
    if (!(itemEditando() || itemInserindo()) || Old_quantidade == New_quantidade)
        return;
    const QString codigo = item("CODIGO_PRODUTO").toString();
    // True when the price has to come from the lookup: the table forbids typing it, or the order
    // has a surcharge condition. Otherwise a price typed by the user is respected.
    const bool automatico = !(AlteraPreco && numero(cabecalho("CONDICAO_DESCONTO_ACRESCER")) != 1);
    const int auxiliar = F_DigitacaoPedidoDetalhe ? F_DigitacaoPedidoDetalhe->vExigeInfQtdeAuxiliar
                                                  : 0;
    // Decides whether a changed quantity changes the price. Negotiation per item looks it up each
    // time. A new item does so when an auxiliary quantity is required and the price is automatic,
    // and an existing one when its price is also still empty.
    if (F_DigitacaoPedido->vQtdeNegociadaPorItem) {
        poeItem("VALOR_UNITARIO", Value(BuscaPrecoProduto(codigo)));
    } else if (itemInserindo()) {
        if (auxiliar == 1 && automatico)
            poeItem("VALOR_UNITARIO", Value(BuscaPrecoProduto(codigo)));
    } else if (automatico && item("VALOR_UNITARIO").isNull()) {
        poeItem("VALOR_UNITARIO", Value(BuscaPrecoProduto(codigo)));
    }
    // A campaign item is priced again after each change of quantity, whatever was decided above,
    // because its price edit is locked once the item is reopened.
    if (numero(item("ID_CAMPANHA_FIFO")) != 0)
        poeItem("VALOR_UNITARIO", Value(BuscaPrecoProduto(codigo)));
    Valor_Total();
}

void TF_DigitacaoPedidoDetalheProduto::DBEdit3Exit()
{
    // The total is brought up to date before the decision to finish the item, so it is right even
    // when the method returns early.
    Valor_Total();
    // Leaving the price completes the item just when nothing remains to be filled in: no discount,
    // commission or export tab in view, and a positive price and quantity. Orders of origin BO are
    // left for the user to save explicitly.
    if (F_DigitacaoPedido->origem == QLatin1String("BO") || DBEdit5->isVisibleTo(this)
        || DBEdit1->isVisibleTo(this) || numero(item("VALOR_UNITARIO")) <= 0
        || numero(item("QUANTIDADE")) <= 0
        || PageControl1->isTabVisible(PageControl1->indexOf(TabSheetExport)))
        return;
    // NovoItemAutomatico does nothing while the product edit is disabled, so the edit is restored
    // here, but no further than its search button allows.
    if (!Codigo_Produto->isEnabled())
        Codigo_Produto->setEnabled(B_Produto->isEnabled());
    // An existing item is saved and stays; a new one is saved and followed by the next blank item,
    // which lets the user enter a whole order from the keyboard.
    if (itemEditando())
        B_GravaClick();
    else
        NovoItemAutomatico(true);
}

void TF_DigitacaoPedidoDetalheProduto::DBEdit5Exit()
{
    Valor_Total();
    // With the commission in view the item is not finished yet, and DBEdit1Exit takes over. A
    // discount on an item without a price does not complete it either.
    if (!DBEdit1->isVisibleTo(this) && numero(item("VALOR_UNITARIO")) > 0) {
        Codigo_Produto->setEnabled(true);
        NovoItemAutomatico(true);
    }
}

// The commission is the last edit of the row, so leaving it finishes a new item without further
// conditions on visibility.
void TF_DigitacaoPedidoDetalheProduto::DBEdit1Exit()
{
    Valor_Total();
    Codigo_Produto->setEnabled(true);
    NovoItemAutomatico(true);
}

void TF_DigitacaoPedidoDetalheProduto::dbRgTipoUnidadeMedidaClick()
{
    if (m_mostrando)
        return;
    if (!itemEditando() && !itemInserindo())
        Item().edit();
    poeItem("TIPO_UNIDADE_MEDIDA",
            Value(rbUnidade->isChecked() ? QStringLiteral("U") : QStringLiteral("P")));
    // The number typed so far was in the other unit, 10 units not being 10 kilos, so it is cleared
    // and the user has to enter it again.
    poeItem("QUANTIDADE", Value());
}

void TF_DigitacaoPedidoDetalheProduto::dbRgTipoUnidadeMedidaExit()
{
    if (itemEditando() || itemInserindo()) {
        // Keeps the description in step with the unit type and recalculates the average, whose
        // label switches between average weight and average units.
        poeItem("DESC_UNIDADE",
                Value(item("TIPO_UNIDADE_MEDIDA").toString() == QLatin1String("U")
                          ? QStringLiteral("UNIDADE")
                          : QStringLiteral("QUILOS")));
        if (erp::db::Field *q = Item().findField(QStringLiteral("QUANTIDADE")))
            q->setDisplayFormat(QStringLiteral("###,###,##0.000"));
        CalculaMedia();
    }
    poeItem("NOME",
            BuscaValorChave(QStringLiteral("NUVRA_VEN.PRODUTO"),
                            QStringLiteral("DESCRICAO"),
                            QStringLiteral("CODIGO_PRODUTO"),
                            QString(),
                            Value(Codigo_Produto->text().trimmed())));
}

void TF_DigitacaoPedidoDetalheProduto::AdrockDBRadioGroup2Click()
{
    if (m_mostrando)
        return;
    if (!itemEditando() && !itemInserindo())
        Item().edit();
    // The mode is read from the Leitor button alone: when it is not ticked, the item counts as
    // manual.
    poeItem("MODO_EMBARQUE",
            Value(rbLeitor->isChecked() ? QStringLiteral("L") : QStringLiteral("B")));
    // The auxiliary quantity panel follows the mode at once: hidden for L, shown for B when the
    // order requires it. In the simplified process the group is locked again instead.
    if (rbLeitor->isChecked()) {
        pnlItemPedidoQtdeAuxiliar->setVisible(false);
    } else if (F_DigitacaoPedido->ProcessoSimplificadoExpedicaoManual) {
        AdrockDBRadioGroup2->setEnabled(false);
    } else if (F_DigitacaoPedidoDetalhe && F_DigitacaoPedidoDetalhe->vExigeInfQtdeAuxiliar == 1) {
        pnlItemPedidoQtdeAuxiliar->setVisible(true);
    }
}

void TF_DigitacaoPedidoDetalheProduto::cmbTabelaPrecoCloseUp()
{
    // A change of table has emptied the product, so the product exit then runs on its path for an
    // empty edit and updates commission and campaign to match. The table is validated even when
    // the user picked the same entry again.
    if (trocaTabelaPreco())
        Codigo_ProdutoExit();
    validaTabelaPrecoItem();
}

// Covers a choice made without the pop-up, for instance with the keyboard. After a pop-up choice
// trocaTabelaPreco finds the same table and changes nothing, so just the validation repeats.
void TF_DigitacaoPedidoDetalheProduto::cmbTabelaPrecoExit()
{
    trocaTabelaPreco();
    validaTabelaPrecoItem();
}

// Returns true just when another table was really chosen. The product is then cleared, because it
// may have no price in the new table and must go through the check in Codigo_ProdutoExit again.
// The member is updated before the row, so later lookups use the new table.
bool TF_DigitacaoPedidoDetalheProduto::trocaTabelaPreco()
{
    const QVariant escolhida = cmbTabelaPreco->currentData();
    if (!escolhida.isValid() || escolhida.toDouble() == vSequencialTabelaPreco)
        return false;
    vSequencialTabelaPreco = escolhida.toDouble();
    if (!itemEditando() && !itemInserindo())
        Item().edit();
    poeItem("SEQUENCIAL_TABELA_PRECO", Value(vSequencialTabelaPreco));
    poeItem("CODIGO_PRODUTO", Value());
    poeItem("NOME", Value());
    return true;
}

// --- stock panels and FIFO campaign ----------------------------------------------------------

void TF_DigitacaoPedidoDetalheProduto::Estoque_Vendas(double Codigo_Produto)
{
    // With the box hidden there is nothing to show, and the query is spared. The numeric parameter
    // hides the edit of the same name in this method, so Codigo_Produto here means the code.
    if (!gbEstoqueVirtual->isVisibleTo(this))
        return;
    const int versao = int(numero(BuscaConfig(QStringLiteral("VERSAO_ESTOQUE_COMERCIAL"))));
    Q_Estoque_venda->close();
    // The text depends on the configured version of the stock calculation, so it is replaced at
    // each call. Not all of these texts take the company, hence the test before setting that
    // parameter.
    Q_Estoque_venda->setSqlText(TextoEstoqueVenda(versao));
    if (Q_Estoque_venda->findParam(QStringLiteral("CODIGO_EMPRESA")))
        Q_Estoque_venda->setParam(QStringLiteral("CODIGO_EMPRESA"), cabecalho("CODIGO_EMPRESA"));
    Q_Estoque_venda->setParam(QStringLiteral("CODIGO_ALMOXARIFADO"), Value(Codigo_Almoxarifado));
    Q_Estoque_venda->setParam(QStringLiteral("CODIGO_PRODUTO"), Value(Codigo_Produto));
    // Stock is asked for the day it will be needed: the shipping date, else the delivery date,
    // else today by the server's clock and not the workstation's.
    Value embarque = cabecalho("DATA_EMBARQUE");
    if (embarque.isNull())
        embarque = cabecalho("DATA_ENTREGA");
    if (embarque.isNull())
        embarque = Value(DataServidor().date());
    Q_Estoque_venda->setParam(QStringLiteral("DATA_EMBARQUE"), embarque);
    Q_Estoque_venda->open();
    const bool vazio = Q_Estoque_venda->isEmpty();
    const auto texto = [&](const char *campo) {
        return vazio
                   ? QString()
                   : erp::formatFloat(QStringLiteral(",0.000"),
                                      numero(Q_Estoque_venda->fieldByName(QString::fromUtf8(campo))
                                                 .value()));
    };
    lblEstoqueVolumes->setText(texto("DISPONIVEL_CAIXA"));
    lblEstoqueQuantidade->setText(texto("DISPONIVEL_PESO"));
}

void TF_DigitacaoPedidoDetalheProduto::btnAtualizaEstoqueClick()
{
    Q_Estoque_venda->close();
    if (!Codigo_Produto->text().trimmed().isEmpty())
        Estoque_Vendas(Codigo_Produto->text().trimmed().toDouble());
    // Estoque_Vendas leaves the query closed when its box is hidden; in that case the query is
    // reopened with the parameters from its last use.
    if (!Q_Estoque_venda->isActive() && Q_Estoque_venda->paramCount() > 0
        && !Codigo_Produto->text().trimmed().isEmpty())
        Q_Estoque_venda->open();
}

void TF_DigitacaoPedidoDetalheProduto::SpeedButton1Click()
{
    abreDisponibilidade();
}

// Tells whether the item's campaign covers the product on the order's issue date for its company.
// The campaign comes from the item row, so it has to be stored there before the call.
bool TF_DigitacaoPedidoDetalheProduto::CampanhaFIFOVigente(const QString &CodigoProduto)
{
    Query q(&DataBase());
    q.setSqlText(TextoCampanhaVigente());
    q.setParam(QStringLiteral("ID_CAMPANHA_FIFO"), item("ID_CAMPANHA_FIFO"));
    q.setParam(QStringLiteral("CODIGO_PRODUTO"), Value(CodigoProduto));
    q.setParam(QStringLiteral("DATA_EMISSAO"), cabecalho("DATA_EMISSAO"));
    q.setParam(QStringLiteral("CODIGO_EMPRESA"), cabecalho("CODIGO_EMPRESA"));
    q.open();
    return !q.isEmpty();
}

void TF_DigitacaoPedidoDetalheProduto::B_CampanhaClick()
{
    setActiveControl(edtI_CamanhaFIFO);
    F_PesquisaGlobal5->setCaption(QStringLiteral("Pesquisa Campanha FIFO"));
    // The search window is shared, so its caption must go back to the usual one. A destructor does
    // this on each way out, including the early return and an exception from the search.
    struct Devolve
    {
        ~Devolve() { F_PesquisaGlobal5->setCaption(QStringLiteral("Pesquisa")); }
    } devolve;
    // Lists campaigns of the order's company that include the product and are valid on the issue
    // date, both end dates included, with the most recent start first.
    const Value campanha = F_PesquisaGlobal5->Open(
        QStringLiteral("SELECT C.ID_CAMPANHA_FIFO AS \"Código\", C.DESCRICAO AS \"Descrição\",\n"
                       "       C.DATA_VIGENCIA_INICIAL AS \"Vigência Inicial\",\n"
                       "       C.DATA_VIGENCIA_FINAL AS \"Vigência Final\"\n"
                       "  FROM NUVRA_VEN.CAMPANHA_FIFO C\n"
                       " WHERE EXISTS (SELECT 1 FROM NUVRA_VEN.CAMPANHA_FIFO_ITEM CI\n"
                       "                WHERE CI.ID_CAMPANHA_FIFO = C.ID_CAMPANHA_FIFO\n"
                       "                  AND CI.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO)\n"
                       "   AND CAST(:DATA_EMISSAO AS timestamp) BETWEEN C.DATA_VIGENCIA_INICIAL\n"
                       "                                            AND C.DATA_VIGENCIA_FINAL\n"
                       "   AND C.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
                       " ORDER BY C.DATA_VIGENCIA_INICIAL DESC"),
        {{QStringLiteral("SEQUENCIAL_PRODUTO"), item("SEQUENCIAL_PRODUTO")},
         {QStringLiteral("DATA_EMISSAO"), cabecalho("DATA_EMISSAO")},
         {QStringLiteral("CODIGO_EMPRESA"), cabecalho("CODIGO_EMPRESA")}},
        1,
        2,
        3,
        pgWordSearch);
    if (campanha.isNull())
        return;
    // As with the product search, the value set by code does not trigger the exit event, so the
    // check and the new price are started by hand.
    poeItem("ID_CAMPANHA_FIFO", campanha);
    edtI_CamanhaFIFOExit();
}

void TF_DigitacaoPedidoDetalheProduto::edtI_CamanhaFIFOExit()
{
    if (F_DigitacaoPedidoDetalhe) {
        F_DigitacaoPedidoDetalhe->Q_CondicaoDesconto->close();
        F_DigitacaoPedidoDetalhe->Q_CondicaoDesconto->open();
    }
    if (numero(item("ID_CAMPANHA_FIFO")) != 0) {
        const Value descricao = BuscaValorChave(QStringLiteral("NUVRA_VEN.CAMPANHA_FIFO"),
                                                QStringLiteral("DESCRICAO"),
                                                QStringLiteral("ID_CAMPANHA_FIFO"),
                                                QString(),
                                                item("ID_CAMPANHA_FIFO"));
        // Existence is tested apart from the description, so a campaign registered without a
        // description is not mistaken for one that does not exist.
        Query existe(&DataBase());
        existe.setSqlText(QStringLiteral("SELECT /*PRG#270*/ 1 FROM NUVRA_VEN.CAMPANHA_FIFO "
                                         "WHERE ID_CAMPANHA_FIFO = :ID_CAMPANHA_FIFO"));
        existe.setParam(QStringLiteral("ID_CAMPANHA_FIFO"), item("ID_CAMPANHA_FIFO"));
        existe.open();
        if (!existe.isEmpty()) {
            // The validity is checked before the description and price are filled in, so a
            // campaign outside its dates does not change the item's price.
            if (!CampanhaFIFOVigente(item("CODIGO_PRODUTO").toString())) {
                aviso(QStringLiteral("Data de vigência da campanha ")
                      + item("ID_CAMPANHA_FIFO").toString()
                      + QStringLiteral(" está fora da data de emissão deste pedido!"));
                setActiveControl(edtI_CamanhaFIFO);
                erp::abort();
            }
            poeItem("DESCRICAO_CAMPANHA", descricao);
            poeItem("VALOR_UNITARIO", Value(BuscaPrecoProduto(item("CODIGO_PRODUTO").toString())));
        } else if (podeFocar(edtI_CamanhaFIFO)) {
            aviso(QStringLiteral("Não foi localizado Campanha. Por favor verifique."));
            poeItem("DESCRICAO_CAMPANHA", Value());
            setActiveControl(edtI_CamanhaFIFO);
            erp::abort();
        }
    } else {
        poeItem("DESCRICAO_CAMPANHA", Value(QString()));
    }
    // Availability is kept per campaign, so it is read again after the campaign changes or is
    // removed, provided there is a product to ask about.
    if (!item("CODIGO_PRODUTO").isNull() && sequencial_produto > 0)
        abreDisponibilidade();
}

// --- saving, leaving and keys ----------------------------------------------------------------

bool TF_DigitacaoPedidoDetalheProduto::eventFilter(QObject *watched, QEvent *event)
{
    // Qt does not support exceptions leaving an event handler, and these methods may throw from
    // queries or aborts, so they run inside erp::ui::guard. The focus event is passed on
    // afterwards, because the edit still needs it to show its cursor.
    if (event->type() == QEvent::FocusIn) {
        if (watched == Codigo_Produto)
            erp::ui::guard([this] { Codigo_ProdutoEnter(); });
        else if (watched == DBEdit2 || watched == edtQtdeExpedido || watched == DBEdit10)
            erp::ui::guard([this] { DBEdit2Enter(); });
    } else if (event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent *>(event)->key();
        bool consumido = false;
        erp::ui::guard([&] {
            // A handler reports that it used the key by changing it: F3 becomes 0, differs from
            // the value saved here, and the edit does not receive it. DBEdit5KeyDown leaves Enter
            // unchanged, so the normal handling of Enter follows.
            const int antes = key;
            if (watched == Codigo_Produto)
                Codigo_ProdutoKeyDown(key);
            else if (watched == edtI_CamanhaFIFO)
                edtI_CamanhaFIFOKeyDown(key);
            else if (watched == DBEdit5)
                DBEdit5KeyDown(key);
            consumido = key != antes;
        });
        if (consumido)
            return true;
    }
    return TF_DetailGrid5::eventFilter(watched, event);
}

void TF_DigitacaoPedidoDetalheProduto::Codigo_ProdutoKeyDown(int &Key)
{
    if (Key == Qt::Key_F3) {
        Key = 0;
        B_ProdutoClick();
    }
}

void TF_DigitacaoPedidoDetalheProduto::edtI_CamanhaFIFOKeyDown(int &Key)
{
    if (Key == Qt::Key_F3) {
        Key = 0;
        B_CampanhaClick();
    }
}

void TF_DigitacaoPedidoDetalheProduto::DBEdit5KeyDown(int &Key)
{
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
        NovoItemAutomatico(true);
}

// Moves on to the next item just when a new one is being inserted with a product in an enabled
// edit. It goes through the button so that the same path is taken as with a click. Passing false
// turns it off.
void TF_DigitacaoPedidoDetalheProduto::NovoItemAutomatico(bool Valor)
{
    if (Valor && !Codigo_Produto->text().trimmed().isEmpty() && Codigo_Produto->isEnabled()
        && itemInserindo())
        B_Novo->Click();
}

void TF_DigitacaoPedidoDetalheProduto::B_NovoClick()
{
    // Without a product there is nothing to save, so the user is taken to the product edit instead
    // of getting an error.
    if (Codigo_Produto->text().trimmed().isEmpty()) {
        if (podeFocar(Codigo_Produto))
            setActiveControl(Codigo_Produto);
        return;
    }
    validaQuantidadeExpIndireta();
    // The order is fixed: total, save, new row, reset. Novo starts another row, so the current one
    // has to be saved before it, and FormShow then prepares the window for the blank item and sets
    // Gravou back to false.
    try {
        Codigo_Produto->setEnabled(true);
        Valor_Total();
        if (numero(item("ID_CAMPANHA_FIFO")) == 0)
            PnlItemPedidoCampanhaFIFO->setVisible(false);
        // Set before saving, so that an exit handler that calls B_GravaClick during the save
        // returns at once instead of saving the item a second time.
        Gravou = true;
        Grava();
        Novo();
        FormShow();
    } catch (const erp::Error &) {
        // After an error the item stays on screen: the stock is read again, since it may be the
        // reason for the refusal, and saving is enabled once more. The exception ends here, so
        // exit handlers that led to this point return normally.
        if (!Codigo_Produto->text().trimmed().isEmpty())
            Estoque_Vendas(Codigo_Produto->text().trimmed().toDouble());
        Gravou = false;
    }
}

void TF_DigitacaoPedidoDetalheProduto::B_GravaClick()
{
    // Moving the focus fires the exit handler of the edit being left, which completes its value
    // and total before the save. That handler may itself save the item, as DBEdit3Exit does, which
    // is why Gravou is tested after this move and not before.
    if (podeFocar(Codigo_Produto))
        setActiveControl(Codigo_Produto);
    if (Gravou)
        return;
    if (Codigo_Produto->text().trimmed().isEmpty()) {
        aviso(QStringLiteral("Informe os dados antes de gravar !"));
        FocaEditAposMensagem();
        erp::abort();
    }
    validaQuantidadeExpIndireta();
    Valor_Total();
    Gravou = true;
    // Catches whatever is thrown, not just erp::Error, because an abort must also release Gravou
    // or the item could not be saved again. The exception is passed on, so the caller learns that
    // nothing was saved.
    try {
        TF_DetailGrid5::B_GravaClick();
    } catch (...) {
        if (!Codigo_Produto->text().trimmed().isEmpty())
            Estoque_Vendas(Codigo_Produto->text().trimmed().toDouble());
        Gravou = false;
        throw;
    }
}

void TF_DigitacaoPedidoDetalheProduto::B_SairClick()
{
    // Leaving drops the pending item without a question: with it cancelled first, the base close
    // finds nothing to offer for saving.
    Item().cancelUpdates();
    TF_DetailGrid5::B_SairClick();
    close();
}

void TF_DigitacaoPedidoDetalheProduto::Novo1Click()
{
    // The menu entry can be used independently of the button, so it follows the button's state;
    // otherwise it would get round the locks set in HabilitaEdicao.
    if (B_Novo->isEnabled())
        TF_DetailGrid5::Novo1Click();
}

void TF_DigitacaoPedidoDetalheProduto::Grava1Click()
{
    if (B_Grava->isEnabled())
        TF_DetailGrid5::Grava1Click();
}

void TF_DigitacaoPedidoDetalheProduto::FormClose(erp::ui::CloseAction &Action)
{
    // Comes before the base close, so that an indirect export quantity that fails the check can
    // stop the window from closing.
    validaQuantidadeExpIndireta();
    TF_DetailGrid5::FormClose(Action);
    if (erp::db::Field *q = Item().findField(QStringLiteral("QUANTIDADE")))
        q->setDisplayFormat(QStringLiteral("###,###,##0.000"));
    if (F_DigitacaoPedidoDetalhe) {
        // Returns the focus to the order window, on the first of these widgets that can take it.
        // Which one that is depends on what the order's state leaves enabled.
        for (QWidget *w : {static_cast<QWidget *>(F_DigitacaoPedidoDetalhe->DBEdit1),
                           static_cast<QWidget *>(F_DigitacaoPedidoDetalhe->dbEquipeVenda),
                           static_cast<QWidget *>(F_DigitacaoPedidoDetalhe->Panel_AgenteCliente),
                           static_cast<QWidget *>(F_DigitacaoPedidoDetalhe->PageControl1)}) {
            if (podeFocar(w)) {
                F_DigitacaoPedidoDetalhe->setActiveControl(w);
                break;
            }
        }
    }
    // With no change pending, the items are read again so that the order window shows what the
    // database holds. A row still in edit or insert state is left alone, because closing the query
    // would lose it.
    if (!itemInserindo() && !itemEditando()) {
        Query &it = Item();
        it.close();
        it.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), cabecalho("SEQUENCIAL_PEDIDO"));
        it.open();
    }
}

void TF_DigitacaoPedidoDetalheProduto::FormKeyPress(QChar &Key)
{
    // Enter on an empty product ends the entry of items. The key is cleared and the preview
    // switched off, so that the same key press is not handled again while the window closes. In
    // other edits Enter goes to TeclaEnter.
    if (Key == QChar(13) && activeControl() == Codigo_Produto
        && Codigo_Produto->text().trimmed().isEmpty()) {
        setKeyPreview(false);
        Key = QChar();
        B_Sair->Click();
    } else {
        erp::forms::TeclaEnter(*this, Key, erp::forms::EnterVariant::C);
    }
    QApplication::processEvents();
}

void TF_DigitacaoPedidoDetalheProduto::ajustaGeral()
{
    // The "Geral" tab's panels stack at its top, each as high as its row; the room left stays
    // under them instead of opening bands between them and stretching the boxes.
    for (QWidget *aba : {TabSheet1, TabSheet3})
        static_cast<QBoxLayout *>(aba->layout())->addStretch(1);
    // the export row stays at the top when the tab shows no referenced invoices under it
    if (auto *exportacao = findChild<QFrame *>(QStringLiteral("pnlExportacao")))
        TabSheetExport->layout()->setAlignment(exportacao, Qt::AlignTop);
    // Codes and figures fit their edits and the descriptions take the rest of their rows.
    const QFontMetrics fm(font());
    // Widths are measured in the window's font, so they grow with it: eleven digits for codes and
    // the longest expected figure for numbers, with 12 pixels for the frame and margins.
    const int codigo = fm.horizontalAdvance(QStringLiteral("00000000000")) + 12;
    const int numero = fm.horizontalAdvance(QStringLiteral("000.000.000,0000")) + 12;
    for (QLineEdit *e : {Codigo_Produto, edtI_CamanhaFIFO, DBEdit4, DBEdit6})
        e->setFixedWidth(codigo);
    for (QLineEdit *e :
         {DBEdit2, edtQtdeExpedido, DBEdit3, DBEdit5, DBEdit1, DBEdit10, DBEdit7, DBEdit8})
        e->setFixedWidth(numero);
    for (QLabel *l : {lblNomeProdutoFaturamento, lblDescUnidadeFat})
        static_cast<QBoxLayout *>(l->parentWidget()->layout())->setStretchFactor(l, 1);
    static_cast<QBoxLayout *>(pnlProduto->layout())->setStretchFactor(lblNomeProduto, 1);
    static_cast<QBoxLayout *>(PnlItemPedidoCampanhaFIFO->layout())
        ->setStretchFactor(lblDescricaoCampanha, 1);
    // The values go under the unit row rather than beside it, which made the window wider
    // than a screen; each row keeps its room at its end, not between its captions and values.
    if (auto *item = findChild<QFrame *>(QStringLiteral("pnlItemPedido")))
        static_cast<QBoxLayout *>(item->layout())->setDirection(QBoxLayout::TopToBottom);
    // Panels are found by object name and as QFrame. A panel renamed in the constructor is skipped
    // without an error and loses its layout adjustment, so the names have to stay in step.
    for (const char *nome : {"pnlTabelaPreco",
                             "pnlItemPedidoUnidade",
                             "pnlItemPedidoValores",
                             "pnlItemPedidoQtdeAuxiliar",
                             "pnlProdutoCliente",
                             "pnlValoresFaturamento"})
        if (auto *linha = findChild<QFrame *>(QString::fromLatin1(nome)))
            static_cast<QBoxLayout *>(linha->layout())->addStretch(1);
    // The stock refresh buttons carry the refresh picture.
    for (QToolButton *b : {btnAtualizaEstoque, SpeedButton1})
        b->setIcon(b->style()->standardIcon(QStyle::SP_BrowserReload));
}
