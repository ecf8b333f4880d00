// The item window's tabs besides "Geral": shipping criteria, reservations, sales order and
// slaughter destination, billing criterion and the export links.
#include "orders/U_DigitacaoPedidoDetalheProduto.h"

#include "core/Error.h"
#include "core/Format.h"
#include "db/Query.h"
#include "forms/U_PesquisaGlobal5.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/ItemPedidoCalculo.h"
#include "orders/ItemPedidoSql.h"
#include "orders/U_DigitacaoPedido.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"
#include "orders/U_DigitacaoPedidoDetalheProdutoControles.h"
#include "orders/U_DigitacaoPedidoDetalheProdutoCriterioExpedicao.h"
#include "orders/U_DigitacaoPedidoDetalheProdutoExportacao.h"
#include "orders/U_DigitacaoPedidoDetalheReservaCaixa.h"
#include "orders/U_DigitacaoPedidoDetalheReservaPallet.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"
#include "ui/Handlers.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <memory>

using erp::Value;
using erp::db::DataSetState;
using erp::db::Query;
using erp::ui::Icon;
using erp::ui::Result;

using namespace janela_item;

namespace {

// For a QLabel or a button the text is applied at creation. For other widgets, such as the
// QLineEdit fields, the branch is discarded at compile time and texto is ignored, so an edit gets
// its content later from the item and not from here.
template<class T>
T *cria(QWidget *pai, const QString &nome, const QString &texto = {})
{
    auto *w = filho<T>(pai, nome);
    if constexpr (std::is_base_of_v<QLabel, T> || std::is_base_of_v<QAbstractButton, T>)
        w->setText(texto);
    return w;
}

// The group box gets its vertical layout here because grade places its grid through the parent's
// layout. A QVBoxLayout constructed with a widget installs itself on it, so the pointer need not
// be kept.
QGroupBox *caixa(QWidget *pai, const QString &nome, const QString &titulo)
{
    auto *g = filho<QGroupBox>(pai, nome);
    g->setTitle(titulo);
    new QVBoxLayout(g);
    return g;
}

// Builds a read-only grid and attaches it to a query. The parent must already have a layout, since
// the pointer is used without a test; a box made by caixa meets this. Changes to the rows go
// through the buttons and dialogs, not through the cells.
erp::ui::Grid *grade(QWidget *pai,
                     const QString &nome,
                     Query *dados,
                     const QList<QPair<QString, QString>> &colunas)
{
    auto *g = new erp::ui::Grid(pai);
    g->setObjectName(nome);
    g->setReadOnly(true);
    pai->layout()->addWidget(g);
    // The columns come from the list, in its order, and the query is attached after they exist.
    // The field names are also the keys by which columnByField finds a column later, so renaming
    // one here means renaming it there too.
    for (const auto &[campo, titulo] : colunas)
        g->addColumn(campo, titulo);
    g->setDataSet(dados);
    return g;
}

// Shows a warning with a single button and ignores the answer. It does not stop the caller: the
// lookup and criterion handlers that use it call erp::abort themselves right after.
void avisoSim(const QString &texto)
{
    erp::ui::messageDlg(texto, Icon::Warning, {Result::Yes});
}

// Like avisoSim this just informs. Callers that must stop a post or a save follow it with
// erp::abort, and may first choose where the focus goes.
void erro(const QString &texto)
{
    erp::ui::messageDlg(texto, Icon::Error, {Result::Ok});
}

/// F3 in an edit clicks its lookup button, when the button is enabled.
class TeclaPesquisa : public QObject
{
public:
    TeclaPesquisa(QObject *dono, QToolButton *botao)
        : QObject(dono)
        , m_botao(botao)
    {}

protected:
    // Returning true consumes the F3 key press so the edit does not see it. With the button
    // disabled the event passes on untouched, so a locked field cannot be changed through the
    // keyboard shortcut.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F3 && m_botao->isEnabled()) {
            m_botao->click();
            return true;
        }
        return false;
    }

private:
    QToolButton *m_botao;
};

// The edit is both the watched object and the parent of the filter, so Qt deletes the filter along
// with the edit. The filter keeps a plain pointer to the button, which must therefore live as long
// as the edit receives keys.
void f3(QLineEdit *edit, QToolButton *botao)
{
    edit->installEventFilter(new TeclaPesquisa(edit, botao));
}

} // namespace

// --- creation --------------------------------------------------------------------------------

void TF_DigitacaoPedidoDetalheProduto::criaAbas()
{
    // The queries come before the widgets because grade needs them as data sources. Nothing is
    // opened here: their item key is bound later by AtualizaListaCriterio, AtualizaDadosReserva,
    // ConfiguraExportacao and the click handlers that use Q_Peso.
    Q_CriterioExpedicao = consulta(this,
                                   QStringLiteral("Q_CriterioExpedicao"),
                                   TextoCriterioExpedicao());
    // This query can be edited, so it gets cached updates and an update object holding separate
    // insert, modify and delete statements. The reservation queries below have none: their rows
    // are removed by a direct DELETE in excluiReserva.
    Q_CriterioExpedicao->setCachedUpdates(true);
    Upd_CriterioExpedicao = new erp::db::UpdateSql(Q_CriterioExpedicao);
    Upd_CriterioExpedicao->setObjectName(QStringLiteral("Upd_CriterioExpedicao"));
    Upd_CriterioExpedicao->insertSql = TextoInsereCriterioExpedicao();
    Upd_CriterioExpedicao->modifySql = TextoAlteraCriterioExpedicao();
    Upd_CriterioExpedicao->deleteSql = TextoExcluiCriterioExpedicao();
    Q_CriterioExpedicao->setUpdateObject(Upd_CriterioExpedicao);
    Q_Peso = consulta(this, QStringLiteral("Q_Peso"), TextoPesoCriterio());
    Q_ReservaPallet = consulta(this, QStringLiteral("Q_ReservaPallet"), TextoReservaPallet());
    Q_ReservaCaixa = consulta(this, QStringLiteral("Q_ReservaCaixa"), TextoReservaCaixa());
    Q_Reserva = consulta(this, QStringLiteral("Q_Reserva"), TextoReserva());
    Q_ItemPedidoExportacao = consulta(this,
                                      QStringLiteral("Q_ItemPedidoExportacao"),
                                      TextoItemPedidoExportacao());
    // The export links are edited in the same way as the shipping criteria, with their own three
    // statements. The handlers that fill the keys and check the fields are attached in ligaAbas.
    Q_ItemPedidoExportacao->setCachedUpdates(true);
    Upd_ItemPedidoExportacao = new erp::db::UpdateSql(Q_ItemPedidoExportacao);
    Upd_ItemPedidoExportacao->setObjectName(QStringLiteral("Upd_ItemPedidoExportacao"));
    Upd_ItemPedidoExportacao->insertSql = TextoInsereItemPedidoExportacao();
    Upd_ItemPedidoExportacao->modifySql = TextoAlteraItemPedidoExportacao();
    Upd_ItemPedidoExportacao->deleteSql = TextoExcluiItemPedidoExportacao();
    Q_ItemPedidoExportacao->setUpdateObject(Upd_ItemPedidoExportacao);

    // "Critério Expedição"
    DBCheckBox1 = cria<QCheckBox>(TabSheet2,
                                  QStringLiteral("DBCheckBox1"),
                                  QStringLiteral("Permite Carregar Produção Dia"));
    pnlDesativarValidacaoOrdemVenda = painel(TabSheet2,
                                             QStringLiteral("pnlDesativarValidacaoOrdemVenda"));
    DBCheckBox2 = cria<QCheckBox>(pnlDesativarValidacaoOrdemVenda,
                                  QStringLiteral("DBCheckBox2"),
                                  QStringLiteral("Desativar Validação da Ordem de Venda"));
    QWidget *ordem = painel(TabSheet2, QStringLiteral("pnlOrdemVenda"));
    lblOrdemVenda = cria<QLabel>(ordem,
                                 QStringLiteral("lblOrdemVenda"),
                                 QStringLiteral("Ordem de Venda"));
    DBEdit9 = cria<QLineEdit>(ordem, QStringLiteral("DBEdit9"));
    b_OrdemVenda = cria<QToolButton>(ordem, QStringLiteral("b_OrdemVenda"), QStringLiteral("..."));
    lblDescOrdemVenda = cria<QLabel>(ordem, QStringLiteral("lblDescOrdemVenda"));
    QWidget *destino = painel(TabSheet2, QStringLiteral("pnlDestinoAbate"));
    lblDestinoAbate = cria<QLabel>(destino,
                                   QStringLiteral("lblDestinoAbate"),
                                   QStringLiteral("Mercado Destino"));
    dbedtDestinoAbate = cria<QLineEdit>(destino, QStringLiteral("dbedtDestinoAbate"));
    btnDestinoAbate = cria<QToolButton>(destino,
                                        QStringLiteral("btnDestinoAbate"),
                                        QStringLiteral("..."));
    lblDescricaoDestinoAbate = cria<QLabel>(destino, QStringLiteral("lblDescricaoDestinoAbate"));
    QGroupBox *fifo = caixa(TabSheet2,
                            QStringLiteral("gbFifoFefo"),
                            QStringLiteral(" FIFO / FEFO "));
    QWidget *escolha = painel(fifo, QStringLiteral("pnlCriterio"));
    cria<QLabel>(escolha, QStringLiteral("lblCriterio"), QStringLiteral("Critério"));
    RBDataProducao = cria<QRadioButton>(escolha,
                                        QStringLiteral("RBDataProducao"),
                                        QStringLiteral("Data de Produção"));
    RbDataValidade = cria<QRadioButton>(escolha,
                                        QStringLiteral("RbDataValidade"),
                                        QStringLiteral("Data de Validade"));
    // A batch criterion leaves both unchecked, which exclusive buttons could not show.
    for (QRadioButton *r : {RBDataProducao, RbDataValidade})
        r->setAutoExclusive(false);
    // Production date is the starting choice. AtualizaCriterio leaves the buttons as they are when
    // the item has no criteria, so this is what a first criterion gets unless the user clicks
    // another choice.
    RBDataProducao->setChecked(true);
    // The three columns are created together, but ExibeColunasCriterio shows either the two dates
    // or the quantity, depending on the radio buttons. It looks them up by these field names.
    DBGrid1 = grade(fifo,
                    QStringLiteral("DBGrid1"),
                    Q_CriterioExpedicao,
                    {{QStringLiteral("DATA_INICIAL"), QStringLiteral("Data Inicial")},
                     {QStringLiteral("DATA_FINAL"), QStringLiteral("Data Final")},
                     {QStringLiteral("QUANTIDADE"), QStringLiteral("Quantidade")}});
    QWidget *botoes = painel(fifo, QStringLiteral("pnlBotoesCriterio"));
    B_Adiciona = cria<QToolButton>(botoes, QStringLiteral("B_Adiciona"), QStringLiteral("Adiciona"));
    B_Altera = cria<QToolButton>(botoes, QStringLiteral("B_Altera"), QStringLiteral("Altera"));
    B_Exclui = cria<QToolButton>(botoes, QStringLiteral("B_Exclui"), QStringLiteral("Exclui"));
    QGroupBox *reservas = caixa(TabSheet2,
                                QStringLiteral("gbReservas"),
                                QStringLiteral(" Reservas "));
    grdReservaPallet = grade(reservas,
                             QStringLiteral("grdReservaPallet"),
                             Q_ReservaPallet,
                             {{QStringLiteral("ID_PALLET"), QStringLiteral("Pallet")},
                              {QStringLiteral("CAMARA_DESCRICAO"), QStringLiteral("Câmara")},
                              {QStringLiteral("ENDERECO_DESCRICAO"), QStringLiteral("Endereço")},
                              {QStringLiteral("QUANTIDADE"), QStringLiteral("Qtde.")},
                              {QStringLiteral("QUANTIDADE_RESERVADA"), QStringLiteral("Reserva")}});
    QWidget *pallets = painel(reservas, QStringLiteral("pnlBotoesPallet"));
    btnReservaPallet = cria<QToolButton>(pallets,
                                         QStringLiteral("btnReservaPallet"),
                                         QStringLiteral("Reservar Pallet"));
    btnExcluiReservaPallet = cria<QToolButton>(pallets,
                                               QStringLiteral("btnExcluiReservaPallet"),
                                               QStringLiteral("Excluir Pallet"));
    grdReservaCaixa = grade(reservas,
                            QStringLiteral("grdReservaCaixa"),
                            Q_ReservaCaixa,
                            {{QStringLiteral("ID_LOTE_ENTRADA"), QStringLiteral("Número Caixa")},
                             {QStringLiteral("ID_PALLET"), QStringLiteral("Pallet")},
                             {QStringLiteral("CAMARA_DESCRICAO"), QStringLiteral("Câmara")},
                             {QStringLiteral("ENDERECO_DESCRICAO"), QStringLiteral("Endereço")}});
    QWidget *caixas = painel(reservas, QStringLiteral("pnlBotoesCaixa"));
    btnReservaCaixa = cria<QToolButton>(caixas,
                                        QStringLiteral("btnReservaCaixa"),
                                        QStringLiteral("Reservar Caixa"));
    btnExcluiReservaCaixa = cria<QToolButton>(caixas,
                                              QStringLiteral("btnExcluiReservaCaixa"),
                                              QStringLiteral("Excluir Caixa"));
    QWidget *totais = painel(reservas, QStringLiteral("pnlTotaisReserva"));
    cria<QLabel>(totais, QStringLiteral("lblTotalDoItem"), QStringLiteral("Total do Ítem:"));
    lblTotalDoITemValor = cria<QLabel>(totais, QStringLiteral("lblTotalDoITemValor"));
    cria<QLabel>(totais, QStringLiteral("lblFaltam"), QStringLiteral("Faltam:"));
    lblFaltamValor = cria<QLabel>(totais, QStringLiteral("lblFaltamValor"));

    // "Critério Faturamento"
    QWidget *produto = painel(TabSheet3, QStringLiteral("pnlProdutoFaturamento"));
    cria<QLabel>(produto,
                 QStringLiteral("lblProdutoFaturamento"),
                 QStringLiteral("Produto Faturamento"));
    DBEdit4 = cria<QLineEdit>(produto, QStringLiteral("DBEdit4"));
    b_DescFaturamento = cria<QToolButton>(produto,
                                          QStringLiteral("b_DescFaturamento"),
                                          QStringLiteral("..."));
    lblNomeProdutoFaturamento = cria<QLabel>(produto, QStringLiteral("lblNomeProdutoFaturamento"));
    QWidget *unidade = painel(TabSheet3, QStringLiteral("pnlUnidadeFaturamento"));
    cria<QLabel>(unidade,
                 QStringLiteral("lblUnidadeFaturamento"),
                 QStringLiteral("Código Unidade Medida"));
    DBEdit6 = cria<QLineEdit>(unidade, QStringLiteral("DBEdit6"));
    btnUnidade = cria<QToolButton>(unidade, QStringLiteral("btnUnidade"), QStringLiteral("..."));
    lblDescUnidadeFat = cria<QLabel>(unidade, QStringLiteral("lblDescUnidadeFat"));
    QWidget *valores = painel(TabSheet3, QStringLiteral("pnlValoresFaturamento"));
    cria<QLabel>(valores,
                 QStringLiteral("lblQuantidadeFaturamento"),
                 QStringLiteral("Quantidade Faturamento"));
    DBEdit7 = cria<QLineEdit>(valores, QStringLiteral("DBEdit7"));
    cria<QLabel>(valores,
                 QStringLiteral("lblValorUnitarioFaturamento"),
                 QStringLiteral("Valor Unitário Faturamento"));
    DBEdit8 = cria<QLineEdit>(valores, QStringLiteral("DBEdit8"));
    cria<QLabel>(valores, QStringLiteral("lblTotalFaturamento"), QStringLiteral("Total Pedido"));
    lblValorTotalFaturamento = cria<QLabel>(valores, QStringLiteral("lblValorTotalFaturamento"));

    // "Exportação"
    QWidget *exp = painel(TabSheetExport, QStringLiteral("pnlExportacao"));
    cria<QLabel>(exp, QStringLiteral("lblProdutoExpTitulo"), QStringLiteral("Produto"));
    lblProdutoExp = cria<QLabel>(exp, QStringLiteral("lblProdutoExp"));
    cria<QLabel>(exp, QStringLiteral("lblQuantidadeExp"), QStringLiteral("Quantidade"));
    // The text is a placeholder until PageControl1Change computes the quantity or weight to show.
    lblQuantExpt = cria<QLabel>(exp, QStringLiteral("lblQuantExpt"), QStringLiteral("0,00"));
    lblpesoexpr = cria<QLabel>(exp, QStringLiteral("lblpesoexpr"));
    cria<QLabel>(exp, QStringLiteral("lblDrawnback"), QStringLiteral("Drawnback"));
    edtDrawnback = cria<QLineEdit>(exp, QStringLiteral("edtDrawnback"));
    GroupBoxExp = caixa(TabSheetExport,
                        QStringLiteral("GroupBoxExp"),
                        QStringLiteral("Nota Entrada Referenciada (Exportação Indireta)"));
    grdExportacao = grade(GroupBoxExp,
                          QStringLiteral("grdExportacao"),
                          Q_ItemPedidoExportacao,
                          {{QStringLiteral("ESPECIE"), QStringLiteral("Espécie")},
                           {QStringLiteral("SERIE"), QStringLiteral("Série")},
                           {QStringLiteral("NOTA_ENTRADA"), QStringLiteral("Documento")},
                           {QStringLiteral("FORNECEDOR"), QStringLiteral("Fornecedor")},
                           {QStringLiteral("DATA_ENTRADA"), QStringLiteral("Emissão")},
                           {QStringLiteral("QUANTIDADE"), QStringLiteral("Qtd. Compra")},
                           {QStringLiteral("QUANTIDADE_EXPORTADA"),
                            QStringLiteral("Qtd. Exportada")},
                           {QStringLiteral("NUMERO_RE"), QStringLiteral("Nro. RE")}});
    // The footer adds up the exported quantities of the listed notes. That is the figure the user
    // has to bring in line with the item, because validaQuantidadeExpIndireta compares the stored
    // sum with the item's quantity.
    grdExportacao->columnByField(QStringLiteral("QUANTIDADE_EXPORTADA"))
        ->setFooterSummary(erp::ui::SummaryKind::Sum, QStringLiteral(" ,0.000;- ,0.000"));
    grdExportacao->setFooterVisible(true);
    for (const char *campo : {"QUANTIDADE", "QUANTIDADE_EXPORTADA"})
        grdExportacao->columnByField(QString::fromUtf8(campo))
            ->setDisplayFormat(QStringLiteral("###,###0.000"));
    // The member is a QFrame pointer, so the result of painel is narrowed with a checked cast. The
    // three buttons below take it as their parent, so it must be assigned before them.
    Panel5expindireta = qobject_cast<QFrame *>(
        painel(GroupBoxExp, QStringLiteral("Panel5expindireta")));
    btnincluiNEEXP = cria<QToolButton>(Panel5expindireta,
                                       QStringLiteral("btnincluiNEEXP"),
                                       QStringLiteral("Inclui"));
    btnincluiNEEXP->setToolTip(QStringLiteral("Inclui Nota Referenciada"));
    btnAlteraItemExp = cria<QToolButton>(Panel5expindireta,
                                         QStringLiteral("btnAlteraItemExp"),
                                         QStringLiteral("Altera"));
    btnexcluiItemExp = cria<QToolButton>(Panel5expindireta,
                                         QStringLiteral("btnexcluiItemExp"),
                                         QStringLiteral("Exclui"));

    // This dialog is built once and kept, and the three export buttons reuse it. The criterion
    // dialog is different: it is created anew on each click and destroyed when the click handler
    // ends. The global pointer is set to the same object.
    F_Exportacao = new TF_DigitacaoPedidoDetalheProdutoExportacao(this);
    F_DigitacaoPedidoDetalheProdutoExportacao = F_Exportacao;
}

void TF_DigitacaoPedidoDetalheProduto::ligaAbas()
{
    // Every widget and query used in this method must already exist, so criaAbas has to run first.
    // Each edit is tied to an item field by name; the descriptions beside them are refreshed by
    // the exit handlers further down.
    ligaEdit(DBEdit9, "ID_ORDEM_VENDA");
    ligaEdit(dbedtDestinoAbate, "ID_DESTINO_ABATE");
    ligaEdit(DBEdit4, "CODIGO_PRODUTO_FATURAMENTO");
    ligaEdit(DBEdit6, "UNIDADE_MEDIDA_FATURAMENTO");
    ligaEdit(DBEdit7, "QUANTIDADE_FATURAMENTO");
    ligaEdit(DBEdit8, "VALOR_UNITARIO_FATURAMENTO");
    ligaEdit(edtDrawnback, "NUMERO_DRAWNBACK");
    // Ties a check box to a 1 or 0 in an item field. It listens to clicked, which Qt emits for
    // user clicks but not for setChecked, so mostraAbas can load the boxes without putting the
    // item into edit state.
    const auto ligaCheck = [this](QCheckBox *c, const char *campo) {
        const QString nome = QString::fromUtf8(campo);
        erp::ui::bind(c, &QCheckBox::clicked, this, [this, c, nome] {
            // A field can be written once the item is in edit or insert state, so a click on an
            // item that is merely being browsed opens it for editing first. A field absent from
            // the data set is skipped.
            if (!itemEditando() && !itemInserindo())
                Item().edit();
            if (erp::db::Field *f = Item().findField(nome))
                f->setValue(Value(c->isChecked() ? 1 : 0));
        });
    };
    ligaCheck(DBCheckBox1, "PERMITE_CARREGAR_PRODUCAO_DIA");
    ligaCheck(DBCheckBox2, "DESATIVAR_CONTRATO");
    // Second handler on the same box, bound after the one from ligaCheck. That one has put the
    // item into edit state, which DBCheckBox2Click requires before it clears the sales order
    // fields.
    erp::ui::bind(DBCheckBox2, &QCheckBox::clicked, this, [this] { DBCheckBox2Click(); });

    setExitHandler(DBEdit9, [this] { DBEdit9Exit(); });
    setExitHandler(dbedtDestinoAbate, [this] { dbedtDestinoAbateExit(); });
    setExitHandler(DBEdit4, [this] { DBEdit4Exit(); });
    setExitHandler(DBEdit6, [this] { DBEdit6Exit(); });
    // Quantity and unit price share one handler because the total depends on both: leaving either
    // field recomputes it from the current item values.
    setExitHandler(DBEdit7, [this] { CalculaValorFaturamento(); });
    setExitHandler(DBEdit8, [this] { CalculaValorFaturamento(); });
    f3(DBEdit9, b_OrdemVenda);
    f3(dbedtDestinoAbate, btnDestinoAbate);
    f3(DBEdit4, b_DescFaturamento);
    f3(DBEdit6, btnUnidade);

    // Takes a pointer to a parameterless member and calls it on this window, so the table below
    // can pair buttons and handlers one to a line.
    const auto clique = [this](QToolButton *b, void (TF_DigitacaoPedidoDetalheProduto::*m)()) {
        erp::ui::bind(b, &QToolButton::clicked, this, [this, m] { (this->*m)(); });
    };
    clique(B_Adiciona, &TF_DigitacaoPedidoDetalheProduto::b_adicionaClick);
    clique(B_Altera, &TF_DigitacaoPedidoDetalheProduto::b_alteraClick);
    clique(B_Exclui, &TF_DigitacaoPedidoDetalheProduto::B_ExcluiClick);
    clique(b_OrdemVenda, &TF_DigitacaoPedidoDetalheProduto::b_OrdemVendaClick);
    clique(btnDestinoAbate, &TF_DigitacaoPedidoDetalheProduto::btnDestinoAbateClick);
    clique(btnReservaPallet, &TF_DigitacaoPedidoDetalheProduto::btnReservaPalletClick);
    clique(btnExcluiReservaPallet, &TF_DigitacaoPedidoDetalheProduto::btnExcluiReservaPalletClick);
    clique(btnReservaCaixa, &TF_DigitacaoPedidoDetalheProduto::btnReservaCaixaClick);
    clique(btnExcluiReservaCaixa, &TF_DigitacaoPedidoDetalheProduto::btnExcluiReservaCaixaClick);
    clique(b_DescFaturamento, &TF_DigitacaoPedidoDetalheProduto::b_DescFaturamentoClick);
    clique(btnUnidade, &TF_DigitacaoPedidoDetalheProduto::btnUnidadeClick);
    clique(btnincluiNEEXP, &TF_DigitacaoPedidoDetalheProduto::btnincluiNEEXPClick);
    clique(btnAlteraItemExp, &TF_DigitacaoPedidoDetalheProduto::btnAlteraItemExpClick);
    clique(btnexcluiItemExp, &TF_DigitacaoPedidoDetalheProduto::btnexcluiItemExpClick);
    erp::ui::bind(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { b_alteraClick(); });
    for (QRadioButton *r : {RBDataProducao, RbDataValidade})
        erp::ui::bind(r, &QRadioButton::clicked, this, [this, r] {
            // One of the two at most: checking one unchecks the other.
            QRadioButton *outro = r == RBDataProducao ? RbDataValidade : RBDataProducao;
            // The other button is cleared when this one became checked. Clicking a checked button
            // unchecks it and leaves both clear, which is how the user selects the batch
            // criterion, stored as L by criterioBeforePost.
            if (r->isChecked())
                outro->setChecked(false);
            RBDataProducaoClick();
        });
    erp::ui::bind(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });

    // A new criterion row receives its own key from the sequence and the key of the current item
    // as soon as it is inserted. The user sees neither in the grid, and the row could not be
    // linked to its item without the second one.
    Q_CriterioExpedicao->afterInsert = [this](Query &q) {
        q.fieldByName(QStringLiteral("ID_CRITERIO_EXPEDICAO"))
            .setValue(Value(ProximoSequencial(QStringLiteral("NUVRA_Ven.SQ_Criterio_Expedicao"))));
        q.fieldByName(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")).setValue(ChaveItem());
    };
    Q_CriterioExpedicao->beforePost = [this](Query &q) { criterioBeforePost(q); };
    // After a post or a delete the list may have gone from empty to filled or back, so the radio
    // buttons must be locked or released again.
    Q_CriterioExpedicao->afterPost = [this](Query &) { AtualizaCriterio(); };
    Q_CriterioExpedicao->afterDelete = [this](Query &) { AtualizaCriterio(); };
    // A new export link gets its sequence key, the item key and the material code. The material is
    // looked up from the item's product, so the product must be set on the item before a link is
    // added.
    Q_ItemPedidoExportacao->afterInsert = [this](Query &q) {
        q.fieldByName(QStringLiteral("ID_ITEM_PEDIDO_EXPORTACAO"))
            .setValue(
                Value(ProximoSequencial(QStringLiteral("NUVRA_Ven.sq_item_pedido_exportacao"))));
        q.fieldByName(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")).setValue(ChaveItem());
        q.fieldByName(QStringLiteral("CODIGO_MATERIAL"))
            .setValue(BuscaValorChave(QStringLiteral("NUVRA_VEN.PRODUTO"),
                                      QStringLiteral("CODIGO_MATERIAL"),
                                      QStringLiteral("SEQUENCIAL_PRODUTO"),
                                      QString(),
                                      item("SEQUENCIAL_PRODUTO")));
    };
    // The check can refuse the row by raising an abort, which keeps it from being posted.
    Q_ItemPedidoExportacao->beforePost = [this](Query &q) { exportacaoBeforePost(q); };
}

void TF_DigitacaoPedidoDetalheProduto::mostraAbas()
{
    // Copies the item into the check boxes and labels after it has been loaded or changed. The
    // line edits are not touched here. A box is checked for the value 1 alone; other values leave
    // it clear.
    DBCheckBox1->setChecked(numero(item("PERMITE_CARREGAR_PRODUCAO_DIA")) == 1);
    DBCheckBox2->setChecked(numero(item("DESATIVAR_CONTRATO")) == 1);
    lblDescOrdemVenda->setText(item("DESC_ORDEM_VENDA").toString());
    lblDescricaoDestinoAbate->setText(item("DESCRICAO_DESTINO_ABATE").toString());
    lblNomeProdutoFaturamento->setText(item("NOME_PRODUTO_FATURAMENTO").toString());
    lblDescUnidadeFat->setText(item("DESCRICAO_UNIDADE_FATURAMENTO").toString());
    // The total is read as stored and not recomputed. CalculaValorFaturamento writes it when the
    // quantity or the price is left, and uses the same mask so both show alike.
    lblValorTotalFaturamento->setText(erp::formatFloat(QStringLiteral("#,###,###,##0.00"),
                                                       numero(item("VALOR_TOTAL_FATURAMENTO"))));
    lblProdutoExp->setText(item("NOME").toString());
}

Value TF_DigitacaoPedidoDetalheProduto::ChaveItem() const
{
    // Reads the key from the item at the moment of the call. The detail queries on these tabs bind
    // it, so they have to be closed, bound and opened again when the window moves to another item.
    return item("SEQUENCIAL_ITEM_PEDIDO");
}

void TF_DigitacaoPedidoDetalheProduto::gravaItemAntes()
{
    // Called before a criterion or an export link is changed. Pending item data is saved first, so
    // the detail rows and the queries that read the item from the database work on stored values;
    // then the item goes back to edit state so that typing can continue. An item in browse state
    // is left alone.
    if (itemEditando() || itemInserindo()) {
        Grava();
        Item().edit();
    }
}

// --- opening ---------------------------------------------------------------------------------

void TF_DigitacaoPedidoDetalheProduto::abreAbas(bool VisualizaCriterioExpedicao)
{
    // The criteria and reservations are loaded whether or not their tab is shown.
    // AtualizaListaCriterio must come before AtualizaCriterio further down, which reads the opened
    // list to set and lock the radio buttons.
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), VisualizaCriterioExpedicao);
    AtualizaListaCriterio();
    AtualizaDadosReserva();
    // Both flags start clean for the item being opened. situacao_alteracao is 1 just while a
    // criterion is being altered, and criterio becomes 1 once the delete button's handler has run
    // its course.
    situacao_alteracao = 0;
    criterio = 0;
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet3), vVisualizaCriterioFat == 1);
    // A shipped item keeps its criteria, sales order and destination.
    const bool livre = numero(item("EXPEDIDO")) <= 0;
    // The labels are disabled together with their edits so the whole group looks locked. Disabling
    // a lookup button also turns off F3 in its edit, because TeclaPesquisa checks the button. A
    // shipped value of 0 or less leaves the group usable.
    for (QWidget *w : std::initializer_list<QWidget *>{DBCheckBox1,
                                                       lblOrdemVenda,
                                                       DBEdit9,
                                                       b_OrdemVenda,
                                                       lblDescOrdemVenda,
                                                       lblDestinoAbate,
                                                       dbedtDestinoAbate,
                                                       btnDestinoAbate,
                                                       lblDescricaoDestinoAbate,
                                                       B_Adiciona,
                                                       B_Altera,
                                                       B_Exclui})
        w->setEnabled(livre);
    // The radio buttons are not part of the list above: their state follows from whether criteria
    // exist. This also sets the visible grid columns.
    AtualizaCriterio();
    ConfiguraExportacao();
}

// --- shipping criteria -----------------------------------------------------------------------

void TF_DigitacaoPedidoDetalheProduto::AtualizaListaCriterio()
{
    // The query is closed before the key is replaced and then reopened, so the rows are those of
    // the current item and include what other dialogs have stored.
    Q_CriterioExpedicao->close();
    Q_CriterioExpedicao->setParam(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), ChaveItem());
    Q_CriterioExpedicao->open();
}

void TF_DigitacaoPedidoDetalheProduto::AtualizaCriterio()
{
    // Without rows the user may choose the criterion type, and the current choice is kept. Once a
    // row exists the type is locked, so further rows of the item follow the type already in use.
    if (!Q_CriterioExpedicao->isActive() || Q_CriterioExpedicao->isEmpty()) {
        RBDataProducao->setEnabled(true);
        RbDataValidade->setEnabled(true);
    } else {
        RBDataProducao->setEnabled(false);
        RbDataValidade->setEnabled(false);
        const QString tipo = Q_CriterioExpedicao->fieldByName(QStringLiteral("CRITERIO")).asString();
        // The type comes from the current row. P checks production date and V checks expiry date.
        // For L both comparisons are false and both buttons end up clear, which makes
        // ExibeColunasCriterio switch to the quantity column.
        RBDataProducao->setChecked(tipo == QLatin1String("P"));
        RbDataValidade->setChecked(tipo == QLatin1String("V"));
    }
    ExibeColunasCriterio();
}

void TF_DigitacaoPedidoDetalheProduto::ExibeColunasCriterio()
{
    // A date criterion is described by its range and a batch criterion by its quantity. The test
    // is the same as the one in criterioBeforePost, so the grid shows the fields that the post
    // fills in.
    const bool datas = RBDataProducao->isChecked() || RbDataValidade->isChecked();
    DBGrid1->columnByField(QStringLiteral("DATA_INICIAL"))->setVisible(datas);
    DBGrid1->columnByField(QStringLiteral("DATA_FINAL"))->setVisible(datas);
    DBGrid1->columnByField(QStringLiteral("QUANTIDADE"))->setVisible(!datas);
}

void TF_DigitacaoPedidoDetalheProduto::RBDataProducaoClick()
{
    ExibeColunasCriterio();
}

void TF_DigitacaoPedidoDetalheProduto::b_adicionaClick()
{
    // An item linked to a FIFO campaign takes no manual criteria. The abort ends the click here,
    // before the item is saved or a dialog is created.
    if (numero(item("ID_CAMPANHA_FIFO")) != 0) {
        avisoSim(QStringLiteral(
            "Para a campanha FIFO o critério de Expedição será incluido automaticamente!"));
        erp::abort();
    }
    // The dialog lives as long as this call. criterioBeforePost reaches it through the global
    // pointer to validate and read the dates, so the pointer must be set before NovoRegistro can
    // post.
    auto dialogo = std::make_unique<TF_DigitacaoPedidoDetalheProdutoCriterioExpedicao>(this);
    F_DigitacaoPedidoDetalheProdutoCriterioExpedicao = dialogo.get();
    gravaItemAntes();
    // Zero marks an insertion: criterioBeforePost then adds the new quantity to the stored sum
    // without taking an old one off.
    situacao_alteracao = 0;
    // Loads the ceiling against which criterioBeforePost checks the sum of the criteria. It runs
    // after gravaItemAntes so that it sees the item as just saved. No row gives a ceiling of 0,
    // which refuses any positive quantity on an item sold by the unit.
    Q_Peso->close();
    Q_Peso->setParam(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), ChaveItem());
    Q_Peso->open();
    quantidade_pedido = Q_Peso->isEmpty() ? 0 : numero(Q_Peso->field(0).value());
    dialogo->NovoRegistro(*Q_CriterioExpedicao);
    AtualizaListaCriterio();
}

void TF_DigitacaoPedidoDetalheProduto::b_alteraClick()
{
    if (!Q_CriterioExpedicao->isActive() || Q_CriterioExpedicao->isEmpty())
        return;
    // Criteria flagged as automatic cannot be changed by hand. The check precedes gravaItemAntes,
    // so a refused click does not save the item.
    if (numero(Q_CriterioExpedicao->fieldByName(QStringLiteral("AUTOMATICO")).value()) == 1) {
        avisoSim(QStringLiteral(
            "Critério de Expedição incluido automaticamente, não será possível Alterar !"));
        erp::abort();
    }
    auto dialogo = std::make_unique<TF_DigitacaoPedidoDetalheProdutoCriterioExpedicao>(this);
    F_DigitacaoPedidoDetalheProdutoCriterioExpedicao = dialogo.get();
    gravaItemAntes();
    // Keeps the row's quantity before the edit, rounded to whole units. The stored sum still
    // contains it while the row is being posted, so criterioBeforePost subtracts it to avoid
    // counting the row twice.
    peso_anterior = int(
        ArredondaValor(0,
                       numero(
                           Q_CriterioExpedicao->fieldByName(QStringLiteral("QUANTIDADE")).value())));
    situacao_alteracao = 1;
    Q_Peso->close();
    Q_Peso->setParam(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), ChaveItem());
    Q_Peso->open();
    quantidade_pedido = Q_Peso->isEmpty() ? 0 : numero(Q_Peso->field(0).value());
    // The destructor puts situacao_alteracao back to 0 on a normal return and when the edit is
    // aborted by an exception. Left at 1, the flag would make a later insertion subtract the
    // quantity of a row it does not replace.
    struct Volta
    {
        int *situacao;
        ~Volta() { *situacao = 0; }
    } volta{&situacao_alteracao};
    dialogo->AlteraRegistro(*Q_CriterioExpedicao);
}

void TF_DigitacaoPedidoDetalheProduto::B_ExcluiClick()
{
    if (!Q_CriterioExpedicao->isActive() || Q_CriterioExpedicao->isEmpty())
        return;
    // The same rule as for altering: an automatic criterion stays, and the abort comes before any
    // dialog is made.
    if (numero(Q_CriterioExpedicao->fieldByName(QStringLiteral("AUTOMATICO")).value()) == 1) {
        avisoSim(QStringLiteral(
            "Critério de Expedição incluido automaticamente, não será possível Excluir !"));
        erp::abort();
    }
    auto dialogo = std::make_unique<TF_DigitacaoPedidoDetalheProdutoCriterioExpedicao>(this);
    // The list is reloaded and criterio set to 1 however the deletion ends, also when it is
    // aborted. The reload is wrapped in guard because an exception escaping a destructor would end
    // the program. Being declared after the dialog, this object is destroyed before it.
    struct Depois
    {
        TF_DigitacaoPedidoDetalheProduto *janela;
        ~Depois()
        {
            erp::ui::guard([this] { janela->AtualizaListaCriterio(); });
            janela->criterio = 1;
        }
    } depois{this};
    dialogo->ExcluiRegistro(*Q_CriterioExpedicao, true, 0);
}

void TF_DigitacaoPedidoDetalheProduto::criterioBeforePost(Query &q)
{
    TF_DigitacaoPedidoDetalheProdutoCriterioExpedicao *d
        = F_DigitacaoPedidoDetalheProdutoCriterioExpedicao;
    // The dialog checks its own fields first and may stop the post before anything is written to
    // the row. The pointer is tested because a post could happen without a dialog having been
    // opened.
    if (d)
        d->ValidaCampos();
    q.fieldByName(QStringLiteral("USUARIO_CRIACAO")).setValue(Value(UsuarioBanco()));
    const bool datas = RBDataProducao->isChecked() || RbDataValidade->isChecked();
    // An empty or invalid date becomes a null value. For a batch criterion both dates are stored
    // as null, whatever the dialog holds.
    const auto data = [](const QDate &dia) { return dia.isValid() ? Value(dia) : Value(); };
    q.fieldByName(QStringLiteral("DATA_INICIAL"))
        .setValue(d && datas ? data(d->DataInicial()) : Value());
    q.fieldByName(QStringLiteral("DATA_FINAL")).setValue(d && datas ? data(d->DataFinal()) : Value());
    // A date criterion must not carry a batch number, so one left over in the row is cleared.
    if (datas)
        q.fieldByName(QStringLiteral("NUMERO_LOTE")).clear();
    // The letter is derived from the two buttons: production date gives P, expiry date gives V,
    // and neither gives L. AtualizaCriterio makes the reverse step when the list is loaded.
    q.fieldByName(QStringLiteral("CRITERIO"))
        .setValue(Value(RBDataProducao->isChecked()   ? QStringLiteral("P")
                        : RbDataValidade->isChecked() ? QStringLiteral("V")
                                                      : QStringLiteral("L")));
    // The quantity ceiling applies to items measured in units. For other measures the row is
    // accepted at this point and no sum is read.
    const QString tipo = item("TIPO_UNIDADE_MEDIDA").toString();
    if (tipo != QLatin1String("U") && tipo != QLatin1String("UN"))
        return;
    Query soma(&DataBase());
    soma.setSqlText(QStringLiteral(
        "SELECT /*PRG#270*/ COALESCE(SUM(C.QUANTIDADE), 0) FROM NUVRA_VEN.CRITERIO_EXPEDICAO C\n"
        "  JOIN NUVRA_VEN.ITEM_PEDIDO IT ON IT.SEQUENCIAL_ITEM_PEDIDO = C.SEQUENCIAL_ITEM_PEDIDO\n"
        " WHERE C.SEQUENCIAL_ITEM_PEDIDO = :SEQUENCIAL_ITEM_PEDIDO AND IT.TIPO_UNIDADE_MEDIDA = "
        "'U'"));
    soma.setParam(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), ChaveItem());
    soma.open();
    // The stored sum covers the rows of the item already in the database. Say they hold 60 and 30
    // and the order allows 100. Altering the 30 to 45 gives 90 - 30 + 45 = 105, which is refused;
    // altering it to 40 gives exactly 100, which passes.
    double total = numero(soma.field(0).value());
    if (situacao_alteracao == 1)
        total -= peso_anterior;
    total += numero(q.fieldByName(QStringLiteral("QUANTIDADE")).value());
    // Reaching the ceiling is allowed, exceeding it is not. The abort leaves the row unposted, and
    // the message quotes both figures for the user.
    if (total > quantidade_pedido) {
        aviso(QStringLiteral("Quantidade do critério(") + erp::floatToStr(total)
              + QStringLiteral(") deve ser menor ou igual a quantidade do Pedido(")
              + erp::floatToStr(quantidade_pedido) + QStringLiteral(")!!") + QStringLiteral("\n\n")
              + QStringLiteral("Obs: Aqui é considerado a quantidade da composição do produto."));
        erp::abort();
    }
}

// --- sales order and slaughter destination ---------------------------------------------------

void TF_DigitacaoPedidoDetalheProduto::b_OrdemVendaClick()
{
    setActiveControl(DBEdit9);
    // The search offers just the sales orders that contain the product of this item. The product
    // key is bound as a parameter from the window's own sequencial_produto.
    const Value ordem = F_PesquisaGlobal5->Open(
        QStringLiteral("SELECT O.ID_ORDEM_VENDA AS \"Código\", O.DESCRICAO AS \"Descrição\"\n"
                       "  FROM NUVRA_VEN.ORDEM_VENDA O\n"
                       " WHERE EXISTS (SELECT 1 FROM NUVRA_VEN.ORDEM_VENDA_ITEM I\n"
                       "                WHERE I.ID_ORDEM_VENDA = O.ID_ORDEM_VENDA\n"
                       "                  AND I.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO)"),
        {{QStringLiteral("SEQUENCIAL_PRODUTO"), Value(sequencial_produto)}},
        1,
        2,
        3,
        pgWordSearch);
    // A null result leaves the item unchanged and does not put it into edit state.
    if (ordem.isNull())
        return;
    // Edit state must come first: DBEdit9Exit returns at once in browse state, and the description
    // would then not follow the chosen order. The exit handler is called directly because setting
    // the field from code does not leave the edit.
    if (!itemEditando() && !itemInserindo())
        Item().edit();
    poeItem("ID_ORDEM_VENDA", ordem);
    DBEdit9Exit();
}

void TF_DigitacaoPedidoDetalheProduto::DBEdit9Exit()
{
    if (!itemEditando() && !itemInserindo())
        return;
    // An empty sales order skips the lookup and clears the description. Otherwise the description
    // is fetched by key and put in both the item and the label, so the two agree.
    const Value descricao = item("ID_ORDEM_VENDA").isNull()
                                ? Value()
                                : BuscaValorChave(QStringLiteral("NUVRA_VEN.ORDEM_VENDA"),
                                                  QStringLiteral("DESCRICAO"),
                                                  QStringLiteral("ID_ORDEM_VENDA"),
                                                  QString(),
                                                  item("ID_ORDEM_VENDA"));
    poeItem("DESC_ORDEM_VENDA", descricao);
    lblDescOrdemVenda->setText(descricao.toString());
}

void TF_DigitacaoPedidoDetalheProduto::DBCheckBox2Click()
{
    // A shipped item keeps its sales order fields as abreAbas left them.
    if (numero(item("EXPEDIDO")) != 0)
        return;
    const bool desativa = DBCheckBox2->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{DBEdit9, lblDescOrdemVenda, b_OrdemVenda})
        w->setEnabled(!desativa);
    // Turning validation off gives the edit the button colour, so it looks as inactive as it is;
    // turning it on again restores the application's base colour. The colours come from the
    // application palette and not from the edit, which may still hold the grey.
    QPalette cores = DBEdit9->palette();
    cores.setColor(QPalette::Base,
                   desativa ? QApplication::palette().color(QPalette::Button)
                            : QApplication::palette().color(QPalette::Base));
    DBEdit9->setPalette(cores);
    // With validation off the item must not keep a sales order, so code and description are
    // cleared together. Checking the box off again enables the fields but does not bring the old
    // order back.
    if (desativa && (itemEditando() || itemInserindo())) {
        poeItem("ID_ORDEM_VENDA", Value());
        poeItem("DESC_ORDEM_VENDA", Value());
        lblDescOrdemVenda->clear();
    }
}

void TF_DigitacaoPedidoDetalheProduto::btnDestinoAbateClick()
{
    setActiveControl(dbedtDestinoAbate);
    // The list holds active destinations, and a null ATIVO counts as active. The same condition is
    // used in dbedtDestinoAbateExit, so what can be picked here is also accepted there.
    const Value destino = F_PesquisaGlobal5->Open(
        QStringLiteral("SELECT D.ID_DESTINO_ABATE AS \"Código\", D.DESCRICAO AS \"Descrição\",\n"
                       "       D.SIGLA AS \"Sigla\"\n"
                       "  FROM NUVRA_PEC.DESTINO_ABATE D\n"
                       " WHERE COALESCE(D.ATIVO, 1) = 1"),
        1,
        2,
        3,
        pgWordSearch);
    if (destino.isNull())
        return;
    if (!itemEditando() && !itemInserindo())
        Item().edit();
    // Calling the exit handler validates the chosen code and fills the description, the same path
    // a typed code takes.
    poeItem("ID_DESTINO_ABATE", destino);
    dbedtDestinoAbateExit();
}

void TF_DigitacaoPedidoDetalheProduto::mostraDestinoAbate(bool visivel)
{
    // The four widgets appear and disappear as a group, so no label is left without its edit.
    for (QWidget *w : std::initializer_list<QWidget *>{lblDestinoAbate,
                                                       dbedtDestinoAbate,
                                                       btnDestinoAbate,
                                                       lblDescricaoDestinoAbate})
        w->setVisible(visivel);
}

void TF_DigitacaoPedidoDetalheProduto::dbedtDestinoAbateExit()
{
    // An empty code is valid and needs no query. The description in the item is cleared only if it
    // holds something, so passing through an empty field does not write to the item needlessly.
    if (item("ID_DESTINO_ABATE").isNull()) {
        if (!item("DESCRICAO_DESTINO_ABATE").isNull())
            poeItem("DESCRICAO_DESTINO_ABATE", Value());
        lblDescricaoDestinoAbate->clear();
        return;
    }
    Query q(&DataBase());
    q.setSqlText(
        QStringLiteral("SELECT /*PRG#270*/ DESCRICAO FROM NUVRA_PEC.DESTINO_ABATE\n"
                       " WHERE ID_DESTINO_ABATE = :ID_DESTINO_ABATE AND COALESCE(ATIVO, 1) = 1"));
    q.setParam(QStringLiteral("ID_DESTINO_ABATE"), item("ID_DESTINO_ABATE"));
    q.open();
    // An unknown code and an inactive one are treated alike: the code is removed from the item and
    // the abort stops whatever depended on leaving the field.
    if (q.isEmpty()) {
        aviso(QStringLiteral("Destino Abate não cadastrado ou inativo!"));
        poeItem("ID_DESTINO_ABATE", Value());
        erp::abort();
    }
    poeItem("DESCRICAO_DESTINO_ABATE", q.field(0).value());
    lblDescricaoDestinoAbate->setText(q.field(0).asString());
}

// --- reservations ----------------------------------------------------------------------------

void TF_DigitacaoPedidoDetalheProduto::AtualizaDadosReserva()
{
    // The two lists and the total are reloaded together under the same item key, so the grids and
    // the missing quantity describe the same moment. excluiReserva calls this after a deletion for
    // that reason.
    for (Query *q : {Q_ReservaPallet, Q_ReservaCaixa, Q_Reserva}) {
        q->close();
        q->setParam(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), ChaveItem());
        q->open();
    }
    // Ordered and reserved quantities are both rounded to whole numbers before they are compared.
    // With 10 ordered and 7 reserved, 3 are missing. With 12 reserved the difference is -2 and the
    // label shows 0, as it does for anything below 1.
    const double quantidade = ArredondaValor(0, numero(item("QUANTIDADE")));
    const double reservado
        = ArredondaValor(0, numero(Q_Reserva->fieldByName(QStringLiteral("TOTAL_RESERVA")).value()));
    const double faltam = quantidade - reservado;
    lblFaltamValor->setText(faltam < 1 ? QStringLiteral("0")
                                       : erp::formatFloat(QStringLiteral("00"), faltam));
    lblTotalDoITemValor->setText(erp::formatFloat(QStringLiteral("00"), quantidade));
}

void TF_DigitacaoPedidoDetalheProduto::excluiReserva(const char *tabela,
                                                     const char *chave,
                                                     Query *lista)
{
    // The same name serves as the column in the WHERE clause and as the field read from the list,
    // so the list's query has to select the reservation's key column. The row deleted is the one
    // currently selected in the grid.
    const QString campo = QString::fromUtf8(chave);
    Query q(&DataBase());
    // Both names are this window's own constants; the key travels bound.
    q.setSqlText(QStringLiteral("DELETE /*PRG#270*/ FROM NUVRA_VEN.%1 WHERE %2 = :CHAVE")
                     .arg(QString::fromUtf8(tabela), campo));
    q.setParam(QStringLiteral("CHAVE"), lista->fieldByName(campo).value());
    // The statement goes straight to the database and does not pass through the item's edit state.
    // The list is reloaded afterwards, so the key had to be read from it before.
    q.execSql();
    AtualizaDadosReserva();
}

void TF_DigitacaoPedidoDetalheProduto::btnExcluiReservaPalletClick()
{
    // With no reservation there is no current row to take a key from, so the question is not even
    // asked.
    if (!Q_ReservaPallet->isActive() || Q_ReservaPallet->isEmpty())
        return;
    // Anything but Yes leaves the reservation in place. The key passed on is that of the
    // reservation row and not the pallet number shown in the grid.
    if (erp::ui::messageDlg(QStringLiteral("Deseja excluir o Pallet da reserva?"),
                            Icon::Confirmation,
                            {Result::Yes, Result::No})
        == Result::Yes)
        excluiReserva("ITEM_RESERVA_PALLET", "ID_ITEM_RESERVA_PALLET", Q_ReservaPallet);
}

void TF_DigitacaoPedidoDetalheProduto::btnExcluiReservaCaixaClick()
{
    // Follows the pallet handler step by step, with the box table and its key.
    if (!Q_ReservaCaixa->isActive() || Q_ReservaCaixa->isEmpty())
        return;
    if (erp::ui::messageDlg(QStringLiteral("Deseja excluir a Caixa da reserva?"),
                            Icon::Confirmation,
                            {Result::Yes, Result::No})
        == Result::Yes)
        excluiReserva("ITEM_RESERVA_CAIXA", "ID_ITEM_RESERVA_CAIXA", Q_ReservaCaixa);
}

void TF_DigitacaoPedidoDetalheProduto::btnReservaPalletClick()
{
    // The selection is opened for the item's product before the dialog is shown, so the user finds
    // it already filled. The dialog takes this window as its constructor argument.
    auto *d = new TF_DigitacaoPedidoDetalheReservaPallet(this);
    F_DigitacaoPedidoDetalheReservaPallet = d;
    d->AbreSelecao(Value(numero(item("SEQUENCIAL_PRODUTO"))));
    d->showModal();
}

void TF_DigitacaoPedidoDetalheProduto::btnReservaCaixaClick()
{
    // The box reservation uses the same sequence as the pallet one: create, publish through the
    // global pointer, load for the product, then show modally.
    auto *d = new TF_DigitacaoPedidoDetalheReservaCaixa(this);
    F_DigitacaoPedidoDetalheReservaCaixa = d;
    d->AbreSelecao(Value(numero(item("SEQUENCIAL_PRODUTO"))));
    d->showModal();
}

// --- billing criterion -----------------------------------------------------------------------

void TF_DigitacaoPedidoDetalheProduto::b_DescFaturamentoClick()
{
    setActiveControl(DBEdit4);
    const Value produto = F_PesquisaGlobal5->Open(
        QStringLiteral("SELECT P.DESCRICAO AS \"Descrição\", P.CODIGO_PRODUTO AS \"Cod. Produto\"\n"
                       "  FROM NUVRA_VEN.PRODUTO P\n"
                       " ORDER BY P.DESCRICAO"),
        2,
        2,
        3,
        pgWordSearch);
    if (produto.isNull())
        return;
    // The item is opened for editing before the code is stored, since DBEdit4Exit writes the
    // product key and name only in edit or insert state.
    if (!itemEditando() && !itemInserindo())
        Item().edit();
    poeItem("CODIGO_PRODUTO_FATURAMENTO", produto);
    DBEdit4Exit();
}

void TF_DigitacaoPedidoDetalheProduto::DBEdit4Exit()
{
    // The query also runs while the item is just being browsed, so the label matches the code in
    // either case; the item itself is written only while it is being edited. A code that is not
    // found sets key and name to null without a message and leaves the typed code in place.
    Query q(&DataBase());
    q.setSqlText(QStringLiteral("SELECT /*PRG#270*/ SEQUENCIAL_PRODUTO, DESCRICAO FROM "
                                "NUVRA_VEN.PRODUTO WHERE CODIGO_PRODUTO = :CODIGO_PRODUTO"));
    q.setParam(QStringLiteral("CODIGO_PRODUTO"), item("CODIGO_PRODUTO_FATURAMENTO"));
    q.open();
    // The item stores the billing product by its key; the code is what the user types.
    if (itemEditando() || itemInserindo()) {
        if (erp::db::Field *f = Item().findField(QStringLiteral("SEQUENCIAL_PRODUTO_FATURAMENTO")))
            f->setValue(q.isEmpty() ? Value() : q.field(0).value());
        poeItem("NOME_PRODUTO_FATURAMENTO", q.isEmpty() ? Value() : q.field(1).value());
    }
    lblNomeProdutoFaturamento->setText(q.isEmpty() ? QString() : q.field(1).asString());
}

namespace {

/// The units a product may be billed in: the conversion units of its material.
const char *const UnidadesProduto
    = "SELECT U.DESCRICAO AS \"Descrição\", U.CODIGO_UNIDADE_MEDIDA AS "
      "\"Código\"\n"
      "  FROM NUVRA_MAT.UNIDADE_MEDIDA U\n"
      " WHERE U.CODIGO_UNIDADE_MEDIDA IN (\n"
      "       SELECT C.UNIDADE_MEDIDA_CONVERSAO\n"
      "         FROM NUVRA_MAT.CONVERSAO_UNIDADE C\n"
      "         JOIN NUVRA_VEN.PRODUTO P ON P.CODIGO_MATERIAL = "
      "C.CODIGO_MATERIAL\n"
      "        WHERE P.CODIGO_PRODUTO = :CODIGO_PRODUTO)";

} // namespace

void TF_DigitacaoPedidoDetalheProduto::btnUnidadeClick()
{
    // The billing product decides which units are offered; when none is given, the item's own
    // product does. DBEdit6Exit makes the same choice, and both must stay alike or a unit picked
    // here could be refused there.
    const Value produto = item("CODIGO_PRODUTO_FATURAMENTO").isNull()
                              ? item("CODIGO_PRODUTO")
                              : item("CODIGO_PRODUTO_FATURAMENTO");
    setActiveControl(DBEdit6);
    const Value unidade = F_PesquisaGlobal5->Open(QString::fromUtf8(UnidadesProduto),
                                                  {{QStringLiteral("CODIGO_PRODUTO"), produto}},
                                                  2,
                                                  2,
                                                  1,
                                                  pgSingle);
    if (unidade.isNull())
        return;
    if (!itemEditando() && !itemInserindo())
        Item().edit();
    poeItem("UNIDADE_MEDIDA_FATURAMENTO", unidade);
    DBEdit6Exit();
}

void TF_DigitacaoPedidoDetalheProduto::DBEdit6Exit()
{
    // The unit is compared trimmed and in capitals, so " kg" is looked up as KG.
    const QString unidade = item("UNIDADE_MEDIDA_FATURAMENTO").toString().trimmed().toUpper();
    // Puts a description, or null to clear it, in the label and, while the item is being edited,
    // in the item as well. The exits of this method that set a description go through it, so the
    // two do not drift apart.
    const auto descricao = [this](const Value &v) {
        if (itemEditando() || itemInserindo())
            poeItem("DESCRICAO_UNIDADE_FATURAMENTO", v);
        lblDescUnidadeFat->setText(v.toString());
    };
    if (unidade.isEmpty()) {
        descricao(Value());
        return;
    }
    // The cleaned spelling is written back just when it differs from what was typed, which avoids
    // touching the item when the user merely passes through the field.
    if ((itemEditando() || itemInserindo())
        && item("UNIDADE_MEDIDA_FATURAMENTO").toString() != unidade)
        poeItem("UNIDADE_MEDIDA_FATURAMENTO", Value(unidade));
    const Value produto = item("CODIGO_PRODUTO_FATURAMENTO").isNull()
                              ? item("CODIGO_PRODUTO")
                              : item("CODIGO_PRODUTO_FATURAMENTO");
    Query q(&DataBase());
    // The lookup's own SELECT is reused as a derived table, so a typed unit is judged by the same
    // rule that builds the list. The quoted column names must match the aliases in UnidadesProduto
    // exactly, accents included.
    q.setSqlText(QStringLiteral("SELECT /*PRG#270*/ T.\"Descrição\" FROM (")
                 + QString::fromUtf8(UnidadesProduto)
                 + QStringLiteral(") T WHERE T.\"Código\" = :UNIDADE"));
    q.setParam(QStringLiteral("CODIGO_PRODUTO"), produto);
    q.setParam(QStringLiteral("UNIDADE"), Value(unidade));
    q.open();
    // A unit that is not among the material's conversions clears the description and stops the
    // caller. The typed unit stays in the item for the user to correct.
    if (q.isEmpty()) {
        aviso(QStringLiteral("Unidade de Medida não permitida! É preciso cadastrar esta unidade de "
                             "medida nas conversões de unidade do cadastro de produto."));
        descricao(Value());
        erp::abort();
    }
    descricao(q.field(0).value());
}

void TF_DigitacaoPedidoDetalheProduto::CalculaValorFaturamento()
{
    // The total is stored as the plain product and is rounded to two decimals for display alone. A
    // quantity of 12.5 at 4.30 gives 53.75. In browse state the label is refreshed and the item is
    // not written.
    const double total = numero(item("VALOR_UNITARIO_FATURAMENTO"))
                         * numero(item("QUANTIDADE_FATURAMENTO"));
    if (itemEditando() || itemInserindo())
        poeItem("VALOR_TOTAL_FATURAMENTO", Value(total));
    lblValorTotalFaturamento->setText(erp::formatFloat(QStringLiteral("#,###,###,##0.00"), total));
}

// --- export links ----------------------------------------------------------------------------

bool TF_DigitacaoPedidoDetalheProduto::ExportacaoIndireta() const
{
    // isVisibleTo asks whether the group would show if the tab were in front. Plain isVisible
    // would answer false while another tab is selected, and the quantity check would be skipped
    // then.
    return PageControl1->isTabVisible(PageControl1->indexOf(TabSheetExport))
           && GroupBoxExp->isVisibleTo(TabSheetExport);
}

void TF_DigitacaoPedidoDetalheProduto::ConfiguraExportacao()
{
    // Both parts start hidden, so each early return below leaves the export area off. They are
    // shown again one by one according to the order's category.
    GroupBoxExp->setVisible(false);
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheetExport), false);
    // A value other than 0 for this setting ends the method with the tab hidden.
    if (numero(BuscaConfig(QStringLiteral("UTILIZA_EXPORTACAO"))) != 0)
        return;
    Query q(&DataBase());
    q.setSqlText(QStringLiteral(
        "SELECT /*PRG#270*/ SUB_OPERACAO, COALESCE(VENDA_EXPORTACAO_INDIRETA, 0)\n"
        "  FROM NUVRA_VEN.CATEGORIA_PEDIDO WHERE SEQUENCIAL_CATEGORIA_PEDIDO = :CATEGORIA"));
    q.setParam(QStringLiteral("CATEGORIA"), cabecalho("SEQUENCIAL_CATEGORIA_PEDIDO"));
    q.open();
    if (q.isEmpty())
        return;
    // The tab depends on the sub-operation being EXP, the group of referenced notes on the
    // indirect export flag. ExportacaoIndireta requires both, so the flag alone does not trigger
    // the quantity check.
    if (q.field(0).asString().trimmed() == QLatin1String("EXP"))
        PageControl1->setTabVisible(PageControl1->indexOf(TabSheetExport), true);
    if (q.field(1).asInteger() == 1) {
        GroupBoxExp->setVisible(true);
        // The links are loaded for indirect export only. The key bound here is the one in force
        // when the export buttons later close and reopen the query without setting it.
        Q_ItemPedidoExportacao->close();
        Q_ItemPedidoExportacao->setParam(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), ChaveItem());
        Q_ItemPedidoExportacao->open();
        // Indirect export is shipped by hand.
        if (modoEmbarque() != QLatin1String("B") && (itemEditando() || itemInserindo()))
            poeItem("MODO_EMBARQUE", Value(QStringLiteral("B")));
        // The manual choice is displayed and the group locked even when the item is in browse
        // state, while the field itself is written above only during editing and only if it is not
        // B already.
        rbManual->setChecked(true);
        AdrockDBRadioGroup2->setEnabled(false);
    }
}

void TF_DigitacaoPedidoDetalheProduto::exportacaoBeforePost(Query &q)
{
    QWidget *foco = nullptr;
    // The registration number is checked first, and the quantity only once the number is present,
    // so the user gets one message at a time. Blanks count as missing, and a quantity of 0 is
    // refused.
    if (q.fieldByName(QStringLiteral("NUMERO_RE")).asString().trimmed().isEmpty()) {
        erro(QStringLiteral("Atenção! É obrigatório informar o Número Registro de Exportação "
                            "(R.E.)! Por favor verifique!"));
        foco = F_Exportacao ? F_Exportacao->DBEditRE : nullptr;
    } else if (numero(q.fieldByName(QStringLiteral("QUANTIDADE_EXPORTADA")).value()) <= 0) {
        erro(QStringLiteral(
            "Atenção! A quantidade exportada deve ser maior que zero! Por favor verifique!"));
        foco = F_Exportacao ? F_Exportacao->DBEditqtd : nullptr;
    } else {
        return;
    }
    // The focus is moved before the abort, because nothing after the abort runs. With no dialog
    // the message and the refusal still apply.
    if (foco && F_Exportacao)
        F_Exportacao->setActiveControl(foco);
    erp::abort();
}

void TF_DigitacaoPedidoDetalheProduto::btnincluiNEEXPClick()
{
    // The item is saved before the link is inserted, because the new row takes its item key and
    // its material from the item in the afterInsert handler.
    gravaItemAntes();
    F_DigitacaoPedidoDetalheProdutoExportacao = F_Exportacao;
    // The list is read again when the insertion succeeds and also when it is aborted, so a row
    // that was not stored does not linger in the grid. As in B_ExcluiClick, guard keeps an
    // exception from leaving the destructor.
    struct Relista
    {
        Query *q;
        ~Relista()
        {
            erp::ui::guard([this] {
                q->close();
                q->open();
            });
        }
    } relista{Q_ItemPedidoExportacao};
    F_Exportacao->NovoRegistro(*Q_ItemPedidoExportacao);
}

void TF_DigitacaoPedidoDetalheProduto::btnAlteraItemExpClick()
{
    if (!Q_ItemPedidoExportacao->isActive() || Q_ItemPedidoExportacao->isEmpty())
        return;
    gravaItemAntes();
    F_DigitacaoPedidoDetalheProdutoExportacao = F_Exportacao;
    F_Exportacao->AlteraRegistro(*Q_ItemPedidoExportacao);
    // Reopening the query shows the row as stored, including columns that come from the SELECT and
    // not from the dialog. The item key stays as bound in ConfiguraExportacao.
    Q_ItemPedidoExportacao->close();
    Q_ItemPedidoExportacao->open();
}

void TF_DigitacaoPedidoDetalheProduto::btnexcluiItemExpClick()
{
    if (!Q_ItemPedidoExportacao->isActive() || Q_ItemPedidoExportacao->isEmpty())
        return;
    // The item is saved before the deletion too, so all three export buttons leave it in the same
    // stored state.
    gravaItemAntes();
    F_Exportacao->ExcluiRegistro(*Q_ItemPedidoExportacao, true, 0);
    Q_ItemPedidoExportacao->close();
    Q_ItemPedidoExportacao->open();
}

double TF_DigitacaoPedidoDetalheProduto::pesoMedioExportacao()
{
    // The item's own average weight comes first and the stock average is used when it is null. A
    // weight of 0 is not null, so it is kept here and dealt with by the next test.
    const Value proprio = item("PESO_MEDIO").isNull() ? item("PESO_MEDIO_ESTOQUE")
                                                      : item("PESO_MEDIO");
    // The database is consulted only for an item sold by the unit whose weight is 0. In the other
    // cases the value at hand is returned, even if it is 0.
    if (!rbUnidade->isChecked() || numero(proprio) != 0)
        return numero(proprio);
    // Reads the item as stored, falling back on the product's net weight when the stored average
    // is null. Unsaved typing is not seen by this query, which is why PageControl1Change saves the
    // item before calling it. An item not yet in the database gives 0.
    Query q(&DataBase());
    q.setSqlText(QStringLiteral(
        "SELECT /*PRG#270*/ COALESCE(IT.PESO_MEDIO, PR.PESO_LIQUIDO) FROM NUVRA_VEN.ITEM_PEDIDO "
        "IT\n"
        "  JOIN NUVRA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = IT.SEQUENCIAL_PRODUTO\n"
        " WHERE IT.SEQUENCIAL_ITEM_PEDIDO = :SEQUENCIAL_ITEM_PEDIDO"));
    q.setParam(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), ChaveItem());
    q.open();
    return q.isEmpty() ? 0 : numero(q.field(0).value());
}

void TF_DigitacaoPedidoDetalheProduto::validaQuantidadeExpIndireta()
{
    // The comparison concerns indirect export on an order that is still open. Anything else passes
    // without a query.
    if (!ExportacaoIndireta() || numero(cabecalho("FECHADO")) != 0)
        return;
    const double peso = pesoMedioExportacao();
    // An item typed by the unit counts its units: its quantity, as typed now.
    const double quantidade = rbQuilos->isChecked() ? numero(item("QUANTIDADE"))
                                                    : numero(item("QUANTIDADE")) * peso;
    // Adds up the stored links. An item without links yields 0 through COALESCE, so with a
    // quantity above 0 it is reported as exporting too little.
    Query q(&DataBase());
    q.setSqlText(
        QStringLiteral("SELECT /*PRG#270*/ COALESCE(ROUND(SUM(QUANTIDADE_EXPORTADA), 3), 0)\n"
                       "  FROM NUVRA_VEN.ITEM_PEDIDO_EXPORTACAO WHERE SEQUENCIAL_ITEM_PEDIDO = "
                       ":SEQUENCIAL_ITEM_PEDIDO"));
    q.setParam(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), ChaveItem());
    q.open();
    const double exportado = numero(q.field(0).value());
    // The two amounts must match, and both directions are refused. For 100 units at 2.5 each the
    // item stands for 250; links adding up to 240 give -10, so the message says "menor".
    const double diferenca = exportado - quantidade;
    if (diferenca == 0)
        return;
    erro(QStringLiteral(
             "Atenção! Na aba exportação, a quantidade informada que será exportada está ")
         + (diferenca > 0 ? QStringLiteral("maior") : QStringLiteral("menor"))
         + QStringLiteral(" que a quantidade do item do Pedido! Quantidade exportada:")
         + erp::floatToStr(exportado) + QStringLiteral(", Quantidade do pedido:")
         + erp::floatToStr(quantidade) + QStringLiteral(".  Por Favor verifique!"));
    // The edit to focus is set before the abort, which ends the method and stops the operation
    // that asked for the check.
    FocaEditAposMensagem();
    erp::abort();
}

// Refreshes the amount shown on the export tab. It is tied to any change of tab, and a change made
// while m_mostrando is set is ignored. An item in kilos shows its quantity as it is; an item in
// units shows quantity times average weight.
void TF_DigitacaoPedidoDetalheProduto::PageControl1Change()
{
    // Only the export tab shows these texts: leaving any other tab must not save the item.
    if (m_mostrando || !PageControl1->isTabVisible(PageControl1->indexOf(TabSheetExport)))
        return;
    if (rbQuilos->isChecked()) {
        lblpesoexpr->setText(QStringLiteral("Quilos"));
        lblQuantExpt->setText(erp::floatToStr(numero(item("QUANTIDADE"))));
        return;
    }
    const QString tipo = item("TIPO_UNIDADE_MEDIDA").toString();
    const Value proprio = item("PESO_MEDIO").isNull() ? item("PESO_MEDIO_ESTOQUE")
                                                      : item("PESO_MEDIO");
    double peso = numero(proprio);
    // A unit item without a weight needs the stored row or the product's net weight. Pending data
    // is saved first so that pesoMedioExportacao reads current values; the item then returns to
    // edit state and its measure is written as U, so UN becomes U.
    if ((tipo == QLatin1String("UN") || tipo == QLatin1String("U")) && peso == 0) {
        if (itemEditando() || itemInserindo()) {
            Grava();
            Item().edit();
            poeItem("TIPO_UNIDADE_MEDIDA", Value(QStringLiteral("U")));
        }
        peso = pesoMedioExportacao();
    }
    lblpesoexpr->setText(QStringLiteral("Unidade"));
    // The result is a weight although the caption names the unit: 20 units at 1.5 each show 30.
    // validaQuantidadeExpIndireta multiplies in the same way, so the figure shown is the one the
    // links are compared with.
    lblQuantExpt->setText(erp::floatToStr(numero(item("QUANTIDADE")) * peso));
}
