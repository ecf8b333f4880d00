#pragma once

#include "core/Value.h"
#include "forms/C_EntryGrid5.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <functional>
#include <utility>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace erp::db {
class Query;
class Result;
class UpdateSql;
} // namespace erp::db

namespace erp::ui {
class Grid;
class GridColumn;
struct CellStyle;
} // namespace erp::ui

namespace erp::forms {
class SpeedButton;
class MenuItem;
} // namespace erp::forms

/// The module-wide flag that opens the order window view-only, as from the sales summary.
extern bool ModoVisualizacaoPedido;
/// The order window's index of the price table's currency; a new order starts from 0.
extern double IndiceDolarTabela;

/// The routing return an order belongs to and its line there; both 0 without a routing link.
struct TRetornoPedido
{
    int idRoteirizador = 0;
    int idRoteirizadorPedido = 0;
};

/// "Digitação Pedido Venda": the order list. It holds the order the order window shows or edits
/// (the current row of `MainTable`) and the datasets the order, item and load windows read through
/// F_DigitacaoPedido; it searches orders by one field, a period and their statuses, and narrows
/// itself to one order for the sales summary's drill-down (origin "CO") without being shown.
class TF_DigitacaoPedido : public TF_EntryGrid5
{
    Q_OBJECT
public:
    explicit TF_DigitacaoPedido(QObject *owner = nullptr);
    ~TF_DigitacaoPedido() override;

    // --- fields ----------------------------------------------------------------------------
    QString SqlItemPedido;
    QString Log;
    QString vFiltro_digitacao_pedido;
    int v_controla_numeracao_pedido = 0;
    bool vSelecao = false;
    bool novo = false;
    bool altera = false;
    double codigo_agente = 0;
    double CODIGO_CLIENTE_REFATURAMENTO = 0;
    int vGerarRomaneioPedido = 0;
    QString origem;
    QString MainTableOriginal;
    int m_aberturasMainTable = 0;              // openings of MainTable, to tell its rows apart
    std::pair<int, int> m_linhaFocada{-1, -1}; // opening and row of the last focus change
    QString usuarioInclusaoRomaneio;
    QDateTime dataInclusaoRomaneio;
    bool validarGravacaoPedido = false;
    QString vCalculoFaturamento;
    bool vExibirQtdeNegociadaMixProduto = false;
    bool vQtdeNegociadaPorItem = false;
    bool ProcessoSimplificadoExpedicaoManual = false;
    bool ChamadaTelaDetalhe = false;

    // --- datasets ---------------------------------------------------------------------------
    erp::db::Query *Q_ItemPedido;        // owned (child)
    erp::db::Query *Q_Observacoes;       // owned (child)
    erp::db::UpdateSql *UPD_Observacoes; // owned (child of Q_Observacoes)
    erp::db::Query *Q_Parametros;        // owned (child)
    erp::db::Query *Q_Empresa;           // owned (child)
    erp::db::Query *Q_VerificaPermissao; // owned (child)
    erp::db::Query *Q_Funcionario;       // owned (child)

    // --- controls ---------------------------------------------------------------------------
    erp::forms::SpeedButton *B_Cancela;
    erp::forms::SpeedButton *B_Carregamento;
    erp::forms::SpeedButton *B_MoverPedido;
    erp::forms::MenuItem *Localiza1;
    erp::forms::MenuItem *Estoque1;
    QFrame *Panel2;
    QComboBox *ComboEmpresa;
    QComboBox *ComboCampo;
    QComboBox *ComboOperador;
    QLineEdit *Word_Search;
    QFrame *pnPesqCliente;
    QToolButton *btnPesquisaCliente;
    QLabel *lbCliente;
    QFrame *pnPesqEquipeVendas;
    QToolButton *btnPesqEquipeVendas;
    QLabel *lbEquipeVendas;
    QFrame *pnPesqRegiaoVenda;
    QToolButton *btnPesqRegiaoVenda;
    QLabel *lbRegiaoVenda;
    QLabel *lblEqpVenda;
    QLabel *lblPeriodo;
    QComboBox *ComboTipoData;
    QComboBox *ComboPeriodo;
    QFrame *pnData;
    QDateEdit *Data;
    QLabel *lblA;
    QDateEdit *DataFinal;
    QGroupBox *gbSituacoes;
    QCheckBox *cbIncompletos;
    QCheckBox *cbPendentes;
    QCheckBox *cbAprovados;
    QCheckBox *cbEmExpedicao;
    QCheckBox *cbFaturados;
    QCheckBox *cbCancelados;
    QCheckBox *cbReprovados;
    QCheckBox *cbExpedidos;
    QCheckBox *cbSituacoes;
    QFrame *pnl_aguardando_liberacao_preco;
    QCheckBox *cb_somente_aguardando_liberacao;
    QPushButton *cxButton1;
    QPushButton *b_SelecionarTodos;
    QPushButton *b_DesmarcarTodos;
    QPushButton *b_InverterSelecao;
    QPushButton *b_Expandir;
    QPushButton *b_Retrair;
    /// The order grid: the banded order view with the items of each order under it.
    erp::ui::Grid *grd_Pedido;
    erp::ui::Grid *view_Pedido; ///< the order view (the grid itself)

    // --- operations other code calls --------------------------------------------------------
    void BuscaPermissaoUsuario();
    /// Writes the audit row when the settings ask for one; clears `log` when it wrote it.
    void Registra_Log_Nuvra(QString &log, const QString &action, const QString &form);
    void setFiltroDigitacaoPedido(const QString &tipo);
    void visualizaPedido(bool ativa);
    /// The sales team typed in the search box ("0" unless the field is the team).
    QString EqpVenda();
    /// The sales region typed in the search box ("0" unless the field is the region and set).
    QString RegVenda();
    /// The alerts of a new order.
    void verificaPedidoPedentes();
    void verificaPedidoEntregaFutura();
    /// The customer's taxpayer-registry letter: "H" enabled (also anyone not a legal entity, who is
    /// not looked up), "B" reported not active, "N" not consulted. Every answer is kept as a
    /// customer occurrence and a "not active" one as a block, in the open transaction. Used by the
    /// save validation and the on-behalf-shipment check.
    QString ConsultaSituacaoSefazCliente(double cliente, double empresa);
    /// The on-behalf-shipment customer's registry letter (`SITUACAO_SEFAZ_REMESSA`), looked up
    /// when the order's category issues the shipment invoice and asks for the check, else cleared;
    /// the order window's registry panel shows while that customer has a registry block.
    void ConsultaClienteNotaRemessaSituacaoSEFAZ();
    /// The delivery-date limit of the sales parameters, in calendar or working days from the
    /// emission: a delivery date after it, or before the emission, is refused with its message and
    /// the silent abort. The working days are the company's.
    void VerificaLimiteDataEntrega(const erp::Value &empresa,
                                   const QDate &emissao,
                                   const QDate &entrega);
    /// Keeps the invoice-number reservation of the current order in step with its row: drops the
    /// order's reservations and reserves its number and series again, refusing a number another
    /// order holds. Runs inside the save's transaction.
    void geraRegistroNumeroReservado();
    /// The company chosen in the company combo (null when none).
    erp::Value EmpresaSelecionada() const;
    /// Chooses the company in the combo and positions `Q_Empresa` on it.
    void SelecionaEmpresa(const erp::Value &empresa);

    // --- handlers ---------------------------------------------------------------------------
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void B_LocalizaClick();
    void ComboCampoCloseUp();
    void ComboEmpresaCloseUp();
    void ComboPeriodoCloseUp();
    void Word_SearchChange();
    void Word_SearchEnter();
    void Word_SearchExit();
    void Word_SearchKeyDown(int &Key);
    void btnPesquisaClienteClick();
    void btnPesqEquipeVendasClick();
    void btnPesqRegiaoVendaClick();
    /// Click of one of the eight status boxes.
    void SituacaoClick(QCheckBox *box);
    void cbSituacoesClick();
    void cb_somente_aguardando_liberacaoClick();
    void cxButton1Click();
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();
    void b_ExpandirClick();
    void b_RetrairClick();
    void view_PedidoCustomDrawCell(int record,
                                   erp::ui::GridColumn *column,
                                   erp::ui::CellStyle &style);
    void view_PedidoSELECIONAPropertiesEditValueChanged();
    void view_PedidoCellDblClick();
    /// New order through the order window, modal; the list then searches again and finds it.
    void B_NovoClick();
    /// The current order through the order window (view-only from the drill-down), after the
    /// permission checks of a shown list; the list then searches again and finds it.
    void B_AlteraClick();
    void MainTableNewRecord();
    /// Prints the marked orders the grid shows, or the current order when none is marked, through
    /// the print dialog (IN-list key 2); nothing when the list is empty.
    void B_PrintClick();

    void MainTableAfterInsert();
    void MainTableBeforeEdit();
    void MainTableBeforeDelete();
    void MainTableAfterCancel();
    void MainTableAfterOpen();
    void MainTableAnswer(const erp::db::Result &resposta);
    /// Sets `itens` as the item query for the listed orders (`pedido(r)` and `situacao(r)` the
    /// key and status of row r of `pedidos`) and the company the composition flag looks at.
    void preparaItens(erp::db::Query &itens,
                      const std::function<erp::Value(int)> &pedido,
                      const std::function<erp::Value(int)> &situacao,
                      int pedidos,
                      const erp::Value &empresa);
    void MainTableAfterPost();
    /// The save validation of an order header: print-mark posts and posts with validation off
    /// pass; otherwise the master-data checks, then the billing, credit and fiscal checks.
    void MainTableBeforePost();
    void Q_EmpresaAfterScroll();

    /// The text colour the list paints a status with: its check box's colour.
    QColor CorSituacao(const QString &situacao) const;

    // --- commands of the list and checks of the load windows -------------------------------
    erp::forms::SpeedButton *btnExportaExcel;
    /// Hands the listed orders (those the grid's filter shows) to the load window under IN-list
    /// key 2, for a user with the right, and searches again afterwards.
    void B_CarregamentoClick();
    /// Cancels the current order with a reason, unless an occurrence report or a valid invoice
    /// holds it; the list is read again keeping its position.
    void B_CancelaClick();
    /// Moves the current order (closed, not cancelled, on no load) to another company.
    void B_MoverPedidoClick();
    /// The stock balance of the sales day.
    void B_Pesquisa_PrincipalClick();
    void btnExportaExcelClick();
    /// Button states for the order the grid focuses.
    void view_PedidoFocusedRecordChanged();
    /// False (with its message) when the company asks for one freight modality per load and the
    /// load's orders carry more than one.
    bool ValidaTipoFretePedidoRomaneio(double pSequencialRomaneio);
    /// True when the customer has no overdue debt at the company, or a supervisor with the right
    /// confirms the inclusion; records who authorised it and when.
    bool validaClienteInadimplenteRomaneio(double codigoCliente, double codigoEmpresa);
    /// The cancellation of one order through the reason dialog, after the routing-link question.
    void Cancela_Pedido(double pedido);
    TRetornoPedido verificaPedidoTemRoteirizador(int codigoEmpresa, int pedido);
    void excluiPedidoRoteirizador(int codigoEmpresa, int idRoteirizadorPedido);
    void excluiPedido(int codigoEmpresa, int sequencialPedido);
    void excluiIntegracao(int codigoEmpresa, int sequencialPedido);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// Save validation, first half: category, freight type, ICMS groups, addresses, region,
    /// reserved invoice number, region permission, sales team and agent, duplicates, blocked
    /// customers, the agent's customers, price table and payment condition.
    void validaCadastroPedido(erp::db::Query &pedido);
    /// Save validation, second half: billing, category, credit and fiscal checks.
    void validaFaturamentoPedido(erp::db::Query &pedido);

    void criaControles();
    void criaGrade();
    void criaConsultas();
    /// Reopens Q_Parametros for a company.
    void abreParametros(const erp::Value &empresa);
    /// Enables or disables the period and status controls.
    void habilitaFiltros(bool habilita);
    /// Sets every shown order's print mark by `novaMarca` (given the current one).
    void marcaPedidos(const std::function<erp::Value(const erp::Value &)> &novaMarca);
    QList<QCheckBox *> caixasSituacao() const;
    void preencheEmpresas();
    /// Runs the order window created for `abre`, then searches again and finds the order; the
    /// window is released whatever happens.
    void executaJanelaPedido(const std::function<void()> &abre);
    /// True when the company shows its customers by company name ("R").
    bool nomePorRazaoSocial() const;
    /// Creates the command buttons' handlers (and the export button).
    void ligaComandos();
    /// Runs the list's search again as the order window's return does (no order opened by it).
    void localizaDeNovo();
    /// Reopens the order query and returns to the row that was current, when it is still there.
    void atualizaMantendoPosicao();
};

/// The order list while it exists; nullptr otherwise.
extern TF_DigitacaoPedido *F_DigitacaoPedido;
