#pragma once

#include "core/Value.h"
#include "forms/C_DetailGrid5.h"

#include <QColor>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace erp::db {
class Query;
class StoredProc;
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

/// "Detalhe Pedido": the order window. It edits the header row of the order list's `MainTable`
/// (reached through F_DigitacaoPedido) and keeps the order's items and everything its panels read
/// in datasets of its own. Opened from the sales summary (origin "CO") it only shows the order.
class TF_DigitacaoPedidoDetalhe : public TF_DetailGrid5
{
    Q_OBJECT
public:
    explicit TF_DigitacaoPedidoDetalhe(QObject *owner = nullptr);
    ~TF_DigitacaoPedidoDetalhe() override;

    // --- the window's own fields ------------------------------------------------------------
    bool Agente_OK = false;
    bool Cliente_OK = false;
    bool Categoria_OK = false;
    bool TabelaPreco_OK = false;
    bool CondicaoPagamento_OK = false;
    bool EspeciePagamento_OK = false;
    bool NotaDevolucao_Ok = false;
    bool Secao_OK = false;
    bool QuantidadePrevista_OK = false;
    bool DataEntrega_OK = false;
    bool sair = false;
    bool GravandoPedido = false;
    bool FechandoPedido = false;
    bool permiteFechar = true;
    bool exibeMensagem = true;
    int especie_pagamento_cliente = 0;
    int especie_pagamento_cliente_padrao = 0;
    int qtd_item_expedido = 0;
    int limite_itens_pedido = 0;
    double v_codigo_pais_empresa = 0;
    double v_total_itens_nota = 0;
    int vFiltroCategoriaVenda = 0;
    QString vFiltro_digitacao_pedido;
    erp::Value vUtilizaLimiteCreditoRpl;
    bool vExecutouAtualizacaoLimiteCredCliente = false;
    bool vRepresentanteDigitando = false;
    QString vTipoRepresentante;
    QString vUf_Cliente;
    double vcodClienteAntigo = 0;
    double vcodClienteNovo = 0;
    QString vUpdateItemPedido;
    int vExigeInfPedidoCompraXML = 0;
    int vExigeInfQtdeAuxiliar = 0;
    bool vValidarCotaEstoqueComercial = false;
    bool vPERMITE_LIBERAR_PRECO_VENDA = false;
    bool v_gerado_automatico_ordem_transferencia = false;
    bool modifica_item = false;
    bool necessitaAprovacao = false;
    bool FEdicaoDoRomaneio = false;
    double promocional_ate = 0;
    double especial_ate = 0;
    double financeiro_ate = 0;
    int sequencial_linha = 0;
    /// Set to 1 by the order list before the window runs.
    int realiza_consulta = 0;
    /// The wait between two failed refreshes of the replicated credit history (milliseconds);
    /// tests put their own in.
    std::function<void(int)> Aguarda;

    // --- datasets ---------------------------------------------------------------------------
    erp::db::Query *Q_Item_Pedido;
    erp::db::Query *Q_LiberacaoPreco = nullptr; ///< the item's release, by its key
    erp::db::UpdateSql *UpdQ_Item_Pedido;
    erp::db::Query *Q_UpdateItemPedido; ///< never opened: its text is the other modify statement
    erp::db::Query *Q_Peso;
    erp::db::Query *Q_Credito_Cliente;
    erp::db::Query *Q_CreditoCliente;    ///< never opened: holds the live statement
    erp::db::Query *Q_CreditoClienteRPL; ///< never opened: holds the replicated statement
    erp::db::StoredProc *prcAtualizaHistCreditoCliente;
    erp::db::Query *Q_Cliente;
    erp::db::Query *Q_Entidade;
    erp::db::Query *Q_Categoria;
    erp::db::Query *Q_LocalEntrega;
    erp::db::Query *Q_BuscaSituacao;
    erp::db::Query *Q_ModalidadePadrao;
    erp::db::Query *Q_ValidaBotaoSolicitaCredito;
    erp::db::Query *Q_LogoAnaliseCredito;
    erp::db::Query *Q_EspecieCobranca;
    erp::db::Query *Q_CondicaoDesconto;
    erp::db::Query *Q_HistoricoReentrega;
    erp::db::Query *Q_ItemComissao;
    erp::db::Query *Q_ExcluirPedido;
    erp::db::Query *Q_PPL_TABELA_PRECO;
    erp::db::Query *Q_ItemDistribuicaoRede;
    erp::db::UpdateSql *UPD_ItemDistribuicaoRede;
    erp::db::Query *Q_Descontos;

    // --- controls ---------------------------------------------------------------------------
    erp::forms::SpeedButton *B_FecharPedido;
    QFrame *Panel_Abaixo_DbEdits;
    QFrame *Panel7;
    QLabel *lblNumeroPedido;
    QLabel *txtSituacaoPedido;
    QFrame *Panel_Agente_Cliente;
    QLabel *lblRegiaoVenda;
    QLabel *lblEmpresa;
    QLabel *lblData;
    QLabel *lblCriacao;
    QFrame *Panel_AgenteCliente;
    QLineEdit *DBEdit1; ///< the agent's entity code
    QToolButton *b_representante;
    QLabel *lblNomeRepresentante;
    QLineEdit *DBEdit4; ///< the customer's entity code
    QToolButton *B_Cliente;
    QLabel *lblNomeCliente;
    QFrame *Panel_EquipeVenda;
    QLineEdit *dbEquipeVenda;
    QToolButton *b_EquipeVenda;
    QLabel *lblDescricaoEquipeVenda;
    QFrame *Panel_Secao;
    QLineEdit *DBEdit9;
    QToolButton *b_secao;
    QLabel *lblDescricaoSecao;
    QFrame *Panel_Categoria_Tabela_Condi_Esp;
    QFrame *pnlNotaDevolucao;
    QLineEdit *DBNotaDevolucao;
    QToolButton *b_nota_dev;
    QFrame *pnlDataEntrega;
    QCheckBox *CheckBox1;
    QLineEdit *AdrockDBDateTimeEdit1;
    QFrame *Panel4;
    QLineEdit *DBEdit3;
    QToolButton *B_Categoria;
    QLineEdit *DBEdit5;
    QToolButton *B_TabelaPreco;
    QLineEdit *DBEdit6;
    QToolButton *B_CondicaoPagamento;
    QLineEdit *DBEdit11;
    QToolButton *B_EspeciePagamento;

    QGroupBox *gbSituacaoCliente;
    QFrame *pnlSituacao;
    QLabel *Label20;
    QLabel *dbLimiteCreditoC, *dbTolLimiteCreditoC, *dbDebitoC, *dbPedPendenteC, *dbSaldoC,
        *dbLimitePedidoC;
    QLabel *dbLimiteCreditoR, *dbTolLimiteCreditoR, *dbDebitoR, *dbPedPendenteR, *dbSaldoR,
        *dbLimitePedidoR;
    QLabel *dbSituacaoCliente;
    QFrame *pnlVencimentos;
    QLabel *dbVencimentos;
    QPushButton *B_SolicitaCredito;
    QLabel *dbMinimoParcela;
    QFrame *pnlSituacaoPagamento;
    QLabel *dbCartaoSituacao;
    QPushButton *btnSituacaoPagamento;
    QFrame *Panel5;
    QPushButton *btnAtualizaLimiteCredito;
    QFrame *pnlLogoAnaliseCredito;
    QLabel *imgFoto;
    QPlainTextEdit *dbObsAtualizacaoLimiteCredito;
    QGroupBox *gbConsultaSefaz;
    QLabel *txtSituacaoConsultaSefaz;
    QPushButton *btnHabilitaPedido;

    QTabWidget *PageControl1;
    QWidget *Tab_Produto;
    QLineEdit *edtDataEmbarque;
    QGroupBox *gbQtdeNegociadaMixProduto;
    QLineEdit *edtQuantidadePrevista;
    QLineEdit *edtRestante;
    QPushButton *btnCalcular;
    QCheckBox *ckbDistribuicaoRede;
    erp::ui::Grid *cxGridItens;
    QPushButton *B_Adiciona;
    QPushButton *B_Altera;
    QPushButton *B_Exclui;
    QPushButton *btnListaCortesProdutos;
    QPushButton *btnCortarProdutoPedido;
    QPushButton *btnLiberarPrecoVenda;
    QFrame *gbAdicionaItensBO;
    QPushButton *b_Composicao;
    QPushButton *B_AdicionaItens;
    QFrame *Panel2; ///< the item commands
    QFrame *pnlMensagemGrid;
    QWidget *TabSheet1;
    QLineEdit *DBEdit2; ///< promotional discount
    QLineEdit *DBEdit7; ///< special discount
    QLineEdit *DBEdit8; ///< financial discount
    QLabel *lblDescontoPromocional, *lblPercPromocional, *lblDescontoEspecial, *lblPercEspecial,
        *lblDescontoFinanceiro, *lblPercFinanceiro;
    QLabel *lblSuframa;
    QWidget *Tab_LocalEntrega;
    QFrame *pnlOrdem;
    QLineEdit *edtOrdemCarregamento;
    QFrame *panelPedidoCliente;
    QLineEdit *DBEdit12; ///< the customer's order number
    QLineEdit *DBEdit13; ///< the customer's branch
    QFrame *pnlNumeroReservado;
    QLineEdit *edtNumeroReservado;
    QLineEdit *edtSerieReservado;
    QTabWidget *PgC_LocalEntrega;
    QWidget *TbS_Local;
    QLabel *lblEnderecoCliente, *lblBairroCliente, *lblCidadeCliente, *lblCepCliente, *lblUfCliente;
    QLabel *lblBairroLocal, *lblCidadeLocal, *lblCepLocal, *lblUfLocal;
    QComboBox *DBLookupComboBox2;
    QToolButton *B_Local_Entrega;
    QCheckBox *check_enderecoprincipal;
    QCheckBox *check_outro;
    QWidget *TbS_HistoricoReentrega;
    erp::ui::Grid *grdHistoricoReentrega;
    QWidget *TabFretes;
    QLabel *lblValorFrete;
    QLineEdit *edtValorFrete;
    QComboBox *dblkModalidadeFrete;
    QCheckBox *chkCobrarFrete;
    QWidget *Tab_Exp;
    QLineEdit *DBEdit14;
    QToolButton *b_porto;
    QWidget *tabRemessaContaOrdem;
    QLineEdit *DBEdit15;
    QToolButton *SpeedButton4;
    QFrame *tabRemessaContaOrdemPanelSituacaoSEFAZ;
    QPlainTextEdit *DBMemo5;
    QWidget *tabDistribuicaoRede;
    QPushButton *btnDestinos;
    erp::ui::Grid *cxGridDistribuicaoRede;
    QWidget *tabComissao;
    erp::ui::Grid *cxGridComissao;
    QFrame *pnObervacao;
    QGroupBox *gbObsPedido, *gbObsCorpoNota, *gbObsExpedicao, *gbObsFaturamento;
    QPlainTextEdit *DBMemo1, *DBMemo2, *DBMemo3, *DBMemo4;
    QMenu *PopupMenu5;
    erp::forms::MenuItem *Adiciona2;
    erp::forms::MenuItem *Modifica2;
    erp::forms::MenuItem *Exclui2;

    // --- handlers and routines --------------------------------------------------------------
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormClose(erp::ui::CloseAction &Action);
    void FormDestroy();
    void B_SairClick();
    void btnSituacaoPagamentoClick();
    /// Releases an order whose customer the registry could not tell, on the user's confirmation
    /// and reason.
    void btnHabilitaPedidoClick();
    /// Keeps a customer occurrence of type 'O' with the text.
    void RegistraOcorrenciaCliente(const QString &Historico, double Cliente);
    void btnAtualizaLimiteCreditoClick();
    /// "Solicitar &Crédito": files a credit-limit request for the order's customer (origin "PD")
    /// through the request editor; the request list lives only while the editor is shown.
    void B_SolicitaCreditoClick();
    void CheckBox1Click();
    void chkCobrarFreteClick();

    // window state, status and billing helpers
    void atualizaSituacao();
    void atualizaCorSituacaoPedido();
    void ValidaFecharAutomatico();
    bool ativaConsultaSEFAZ(double categoriaPedido);
    void AjustaControlesPedido();
    bool ExistemPedidosGeradosRede();
    bool NotaFiscalNaoAutorizada();
    void AjustaAlturaPaineis();
    void CarregaModalidadeFretePadrao();
    void dblkModalidadeFreteCloseUp();
    void cxDBCheckBox1PropertiesChange();
    void Q_ItemComissaoAfterOpen();

    // limits and header helpers
    bool ValidaPedidoMinimo();
    bool UltrapassouLimiteCredito(double valorPendente, bool atualizaItem);
    bool UltrapassouLimitePedido(double valorPendente);
    void AtualizaCreditoCliente();
    void ExibeLimitesRede();
    void AjustaPainelSituacaoCliente();
    double QuantidadeItensPedido(double seqPedido);
    void HabilitaCondicaoPagamento();
    void HabilitaDataEntrega();
    bool ValidaTabelaPreco();
    static double Truncar(double Valor);

    // discounts view, credit panel, items, header fields and helpers
    void Visualiza_Descontos();
    void Q_Credito_ClienteAfterOpen();
    void Q_HistoricoReentregaBeforeOpen();
    void Q_Item_PedidoBeforeOpen();
    void Q_Item_PedidoAfterOpen();
    void Q_Item_PedidoAfterScroll();
    void Q_PesoAfterOpen();
    void AtualizaAbasCategoria();
    void dbEquipeVendaExit();
    void Q_ClienteAfterOpen();
    void Q_CondicaoDescontoBeforeOpen();
    void DBEdit4Enter();
    void AtualizaControlesMixProduto();
    void AtualizaPrecoMinimoItens();
    void ValidaIndiceDolar();
    void ExibeNumeroReservadoNota();
    void VerificaOrdemTransferencia(double sequencialPedido);
    void BloqueiaPedidoTransferencia();
    erp::Value BuscaEquipeVendaUsuario(double codigoRepresentante);
    void Q_CategoriaAfterOpen();
    /// Reopens `Q_PPL_TABELA_PRECO`: the price-list line of one product in an order's context.
    void ConsultaPrecoPPL(const erp::Value &tabela,
                          const erp::Value &produto,
                          const erp::Value &empresa,
                          const erp::Value &cliente,
                          const erp::Value &condicao,
                          const erp::Value &linha,
                          const erp::Value &regiao,
                          const erp::Value &representante,
                          const erp::Value &especie,
                          const erp::Value &secao,
                          double peso,
                          double quantidadePrevista,
                          const erp::Value &itemPedido,
                          const erp::Value &campanha,
                          const erp::Value &data);
    /// The colours of an item cell: a price below the minimum in red.
    void cxGridItensCustomDrawCell(int record,
                                   erp::ui::GridColumn *column,
                                   erp::ui::CellStyle &style);
    /// The hint of the units-sold column: the factor quantity of the row.
    QString HintUnidadesVendidas(int record) const;

    // saving, leaving and closing: the card payment link, the save button, the close query,
    // the tab changes, and closing and reopening the order
    /// Saves the header and, for a card species paid through the payment link, creates the link.
    void GeraSuperLinkCartao();
    /// Deletes the payment link of a card order; refused once the link has been paid through.
    void ExcluiSuperLinkCartao();
    /// Checks, may close the order, saves and closes the window.
    void B_GravaClick();
    /// Checks, may close the order, saves it and starts a new order in the window; the agent and
    /// the customer are free again.
    void B_NovoClick();
    /// Asks whether to close an order that is not on a load; on Yes, the card link and the
    /// closing (each refuses with its own message).
    void PerguntaFechamento();
    /// The close request: a closed order closes as the checks allowed; an open one passes the
    /// minimum-value and purchase-order checks; an order typed from a returns report with a zero
    /// price is deleted when the user confirms.
    void FormCloseQuery(bool &CanClose);
    void PageControl1Change();
    /// The customer's purchase-order number, when the customer requires it and there are items.
    void ValidaPedidoCliente();
    /// Closes an open order ("&Fechar") or reopens a closed one ("&Reabrir").
    void B_FecharPedidoClick();
    /// Saves the header, checks the order and closes it in the database; raises when refused.
    void ValidaFechamentoPedido();
    /// Puts a closed order back to typing, when the user and the order allow it.
    void ReabrirPedido();

    /// True while the window only shows the order (origin "CO" or the module-wide view flag).
    bool SomenteVisualizacao() const;
    /// The header row (the order list's current order).
    erp::db::Query &Cabecalho() const;

    // --- the item side: commands and events that work through the item window -------------
    /// Whether the order's items may still be changed.
    bool alterarPedido();
    /// True when the customer's daily limit does not cover this order plus valorPendente.
    bool UltrapassouLimiteDia(double valorPendente);
    /// Opens the price line of one product in the order's context.
    void ConsultaPrecoPPL(double TabelaPreco,
                          double Produto,
                          double Empresa,
                          double Cliente,
                          double CondicaoPagamento,
                          double Linha,
                          double RegiaoVenda,
                          double Representante,
                          double EspecieCobranca,
                          double Secao,
                          double Peso,
                          double QuantidadePrevista,
                          double ItemPedido,
                          double CampanhaFifo,
                          const QDateTime &Data);
    void ValidaPrecoMaximo(double Unitario, double Tabela, double Liberado, double Maximo);
    void B_AdicionaClick();
    void B_ExcluiClick();
    void B_AlteraClick();
    void btnCalcularClick();
    void Q_Item_PedidoBeforePost();
    void Q_Item_PedidoAfterPost();
    void Q_Item_PedidoBeforeDelete();
    void Q_Item_PedidoAfterDelete();
    void Q_Item_PedidoBeforeInsert();
    void Q_Item_PedidoAfterInsert();

    // header fields: agent, category, price table, condition, species, customer's order number
    /// Wires the header fields' exits, lookups and F3 keys.
    void ligaCabecalho();
    void b_representanteClick();
    void DBEdit1KeyDown(int &Key);
    void DBEdit1Exit();
    void B_CategoriaClick();
    void DBEdit3KeyDown(int &Key);
    void DBEdit3Exit();
    void B_TabelaPrecoClick();
    void DBEdit5KeyDown(int &Key);
    void DBEdit5Exit();
    void B_CondicaoPagamentoClick();
    void DBEdit6KeyDown(int &Key);
    void DBEdit6Exit();
    void B_EspeciePagamentoClick();
    void DBEdit11KeyDown(int &Key);
    void DBEdit11Exit();
    void DBEdit12Exit();
    void AdrockDBDateTimeEdit1PropertiesChange();
    void B_ClienteClick();
    void DBEdit4KeyDown(int &Key);
    void DBEdit4Exit();
    /// The customer, his region and, when he has one agent there, the agent, from the entity code.
    void PreencheClientePorEntidade();
    // the other header fields
    void AdrockDBDateTimeEdit1Enter();
    void AdrockDBDateTimeEdit1Exit();
    void check_enderecoprincipalClick();
    void check_outroClick();
    void DBLookupComboBox2CloseUp();
    void DBLookupComboBox2Exit();
    void B_Local_EntregaClick();
    void b_secaoClick();
    void DBEdit9Exit();
    void DBEdit9KeyDown(int &Key);
    void b_EquipeVendaClick();
    void dbEquipeVendaKeyDown(int &Key);
    void b_portoClick();
    void DBEdit14Exit();
    void DBEdit14KeyDown(int &Key);
    void SpeedButton4Click();
    void DBEdit15Exit();
    void DBEdit15KeyDown(int &Key);
    void DBNotaDevolucaoKeyDown(int &Key);
    void b_nota_devClick();
    void DBNotaDevolucaoExit();
    void edtQuantidadePrevistaExit();
    /// The order was derived from another and its output invoice is not authorised.
    bool PedidoDerivadoSemNotaAutorizada();
    /// The default billing species of a new order: the customer's for the condition (his default
    /// first), else that of his latest invoiced order of the category, else the company's.
    double buscaEspecieCobrancaPadrao(double codigoEmpresa,
                                      double codigoCliente,
                                      double codigoCategoria,
                                      double sequencialCondicaoPagamento);
    /// The statement of the price tables open to the order: "L" for the lookup's two columns.
    QString alimentaSqlTabelaPreco(const QString &pTipo);
    /// A posted order's price table cannot change: its edit and button are locked.
    void TravaTabelaPreco();
    /// Focuses the control when it can take the focus; false when it could not.
    bool focaSePuder(QWidget *controle);
    /// Enables an edit painted white, or disables it painted grey.
    void habilitaEdit(QWidget *edit, bool habilitado);
    /// The tab is shown in its page control.
    bool abaVisivel(QWidget *aba) const;
    /// Every header flag the first item waits for is set.
    bool cabecalhoCompleto() const;
    /// On a new order whose header is complete, starts the first item.
    void iniciaPrimeiroItem();
    /// The re-invoicing panel, its popup entries and the shipped column, shown for an order of
    /// origin "BO"; the panel takes input while the header is edited and the order not invoiced.
    void AjustaControlesRefaturamento();

    // product cuts
    /// Cuts part of the current item's quantity in the cut window.
    void btnCortarProdutoPedidoClick();
    /// "Liberar Preço de Venda": opens the release of the current item, or a new one filled from
    /// it, through the hidden release list.
    void btnLiberarPrecoVendaClick();
    /// The customer's cuts, to reclaim into this order or discard.
    void btnListaCortesProdutosClick();
    /// False, after telling the user, when the item is being shipped (it has batch rows).
    bool ValidaCorteItem(double chaveItem);

    // store-chain distribution: the switch, the grid of items against stores and the store picker
    void ckbDistribuicaoRedeClick();
    /// Gives every item a distribution row and every row the stores already chosen.
    void CompletaLinhasDistribuicaoRede();
    /// Reloads the distribution grid and shows one column per chosen store.
    void MontaGradeDistribuicaoRede();
    /// The current grid row's total with column `coluna` holding `novoValor` (empty counts 0).
    double calculaTotalDistribuido(const erp::Value &novoValor, int coluna) const;
    /// The editor check of store column `coluna` (1 to 50).
    void cxGridDistribuicaoRedeDBBTVQUANTIDADEPropertiesValidate(int coluna,
                                                                 erp::Value &DisplayValue,
                                                                 QString &ErrorText,
                                                                 bool &Error);
    void Q_ItemDistribuicaoRedeBeforePost();
    void Q_ItemDistribuicaoRedeAfterPost();
    void Q_ItemDistribuicaoRedeAfterOpen();
    void cxGridDistribuicaoRedeExit();
    void btnDestinosClick();

    // re-invoicing the goods of a returns report (orders of origin "BO")
    /// What the host's returns-report windows give the re-invoicing, read when it runs.
    struct BoletimRefaturamento
    {
        /// `id_boletim_ocorrencia_dev` of the report list's current row.
        erp::Value idBoletim;
        /// The report detail's vehicle row (`uf_placa`, `codigo_veiculo`, `placa_veiculo`,
        /// `placa_carreta`, `placa_carreta2`, `numero_lacre`, `sequencial_transportadora`).
        erp::db::Query *veiculo = nullptr;
        /// The report detail's own row (`id_boletim_ocorrencia_dev`, `PENDENTE_REFATURAMENTO`,
        /// `DESC_RAFATURAMENTO`).
        erp::db::Query *principal = nullptr;
        /// The order the load is made for; the window points it at its header before the load.
        erp::db::Query *pedido = nullptr;
        /// The report detail's control that keeps the pending flag on undo is shown.
        bool mantemPendente = false;
    };
    BoletimRefaturamento Boletim;
    /// The report's products to re-invoice for the order's customer, as last read.
    std::unique_ptr<erp::db::Query> Q_boletim_ocorrencia_dev_item;
    /// The re-invoiced items being added, each stored as soon as it is posted.
    erp::db::Query *Q_IncluirItemRefaturamento = nullptr;
    erp::db::UpdateSql *UpdQ_Item_Refaturado = nullptr;
    /// Refuses an item above the customer's limits; otherwise the header is put in edit.
    void Q_IncluirItemRefaturamentoBeforePost();
    /// Stores the posted item and adds its value to the order's total.
    void Q_IncluirItemRefaturamentoAfterPost();
    /// Copies the report's products still to re-invoice into the order, on a load of its own.
    void B_AdicionaItensClick();
    /// Replaces the current item by the products it is composed of, at zero quantity and price.
    void b_ComposicaoClick();
    /// The load of an earlier re-invoiced order of the report that can still take orders; 0: none.
    double BuscaRomaneioRefaturamento(double idBoletim);
    /// Reuses or makes the load and closes the order on it; raises with the step's message.
    void GeraRomaneioRefaturamento(double idBoletim, double pedido);
    /// Keeps one link row for the report, order and load; raises with its message.
    void RelacionaPedidoRefaturado(double idBoletim, double pedido, double romaneio);
    /// Removes the order with its items and links, and refreshes the report's pending flag.
    void DesfazPedidoRefaturado(double pedido);
    /// Copies the report's pending flag and its text into the report detail's row.
    void ConsultaPendenteRefaturamento();
    /// Tests the customer's credit and the per-order or per-day limit with `valor` more; shows the
    /// refusal and answers true when one refuses.
    bool RecusaLimitesCliente(double valor, bool atualizaItem);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool m_comandoItem = false;    ///< an item command is running
    bool m_abaPeloUsuario = false; ///< the user clicked another tab
    /// The item list is being given its minimum prices: display values, not item saves.
    bool m_precosMinimos = false;
    /// What the item being saved adds to the order's total, added once the item is stored.
    double m_diferencaTotal = 0;
    void LigaEventosItens();
    void LigaEventosCortes();
    void LigaEventosLiberacaoPreco();
    void LigaEventosRefaturamento();
    /// What a cut or the cut list changed: the items, the order's weight, the credit situation.
    void reabreAposCortes();
    /// Runs a cut window, then reopens what it may have changed.
    void comReabertura(const std::function<void()> &janela);
    void reabreItens();
    /// Reopens `Q_EspecieCobranca` for the header's billing species.
    void reabreEspecieCobranca();
    /// Binds the save button, the close button, the close query and the tab change.
    void ligaFechamento();
    /// The close button's close or reopen, before the controls follow.
    void fecharOuReabrir();
    /// What follows the close button whatever it did: the controls that depend on the state.
    void aposFecharOuReabrir();
    void reabrePeso();
    /// Opens a statement on the module's database with its values bound.
    static std::unique_ptr<erp::db::Query> abre(
        const QStringList &texto, const std::vector<std::pair<QString, erp::Value>> &parametros);
    /// One column of the first row of a statement; null without rows.
    static erp::Value primeiroValor(const QStringList &texto,
                                    const std::vector<std::pair<QString, erp::Value>> &parametros);
    static bool emEdicao(const erp::db::Query &q);

    /// A control showing one column: of the header (no dataset), of the order's observation
    /// texts, or of one of the window's datasets.
    struct Ligacao
    {
        QWidget *controle;
        erp::db::Query *dataSet; // not owned; nullptr: the header or the observations
        QString campo;
        bool observacao = false;
    };
    std::vector<Ligacao> m_ligacoes;
    bool m_mostrandoCampos = false;
    /// The application's events reach the window while it is being built: its own controls are
    /// looked at only once they exist.
    bool m_construida = false;
    erp::db::Query *m_cabecalhoLigado = nullptr;    // not owned
    erp::db::Query *m_observacoesLigadas = nullptr; // not owned

    void criaConsultas();
    void criaControles();
    void criaCabecalho(QWidget *pai);
    /// The credit column beside the header, in `pai`; the registry group under the header's
    /// fields, in `cabecalho`.
    void criaSituacaoCliente(QWidget *pai, QWidget *cabecalho);
    void criaAbas(QWidget *pai);
    void criaObservacoes(QWidget *pai);
    void liga(QWidget *controle, erp::db::Query *dataSet, const QString &campo);
    void ligaObservacao(QWidget *controle, const QString &campo);
    /// Follows a dataset's moves and changes in the bound controls.
    void acompanha(erp::db::Query *dataSet);
    erp::db::Query *fonte(const Ligacao &ligacao) const;
    void mostraCampos();
    void escreveCampo(const Ligacao &ligacao);
    void mostraAba(QWidget *aba, bool visivel);
    void habilitaItens(bool adiciona, bool altera, bool exclui);
    /// Window colour when enabled, grey when not.
    void pintaEdit(QWidget *edit, bool habilitado);
    void carregaModalidades();
    void abreLocalEntrega();
    /// The item commands as the opening leaves them (by billing method and origin).
    void botoesItensNaAbertura();
    /// Fills the agent of a new order when the user is an agent, and locks or frees the agent.
    void agenteDigitando(bool inserindo);
    /// At most three tries of the replicated credit history's refresh.
    void atualizaHistoricoCredito();
    void colunasLojasEditaveis(bool editaveis);
    /// Builds the distribution grid's bands and columns and wires its handlers.
    void ligaDistribuicaoRede();
    /// The credit-request button: shown when the company controls credit analysis, usable with
    /// the user's right, its hint saying which.
    void ajustaSolicitaCredito();
    void abreCreditoCliente();
    // header fields
    bool visualizaTodasRegioes() const;
    bool tabelaDescentralizada() const;
    /// A column of the order list's sales parameters (null when there is no row).
    erp::Value parametroLista(const QString &nome) const;
    QString sqlCategorias(qint64 categoria, bool regraEmpresa) const;
    QList<QPair<QString, erp::Value>> parametrosCondicao() const;
    void aplicaQuantidadeNegociada(const QString &tipo, double variacao);
    /// IN-list key 2 := the order agent's regions (0 when he has none).
    void regioesDoAgenteNaLista();
    void abreCliente(const erp::Value &entidade);
    void regiaoDoCliente();
    void tomaEspecie(const erp::Value &especie);
    void tomaTabela(erp::db::Query &tabela, bool unica);
    void categoriaPadrao();
    void tabelaPadrao();
    void condicaoPadrao();
    void especieDoClienteOuAgente(bool busca);
    void especiePadrao(bool busca);
    void focoOuPrimeiroItem();
    void mostraLocalEntrega();
    /// A value picked in a lookup goes into the header column (as a number when asked); false
    /// when nothing was picked.
    bool escolhe(const QString &coluna, const erp::Value &escolhido, bool numero = false);
    void reabreLocalEntrega(bool outro);
    /// Writes a header column, putting the header in edit when it is browsing.
    void gravaCabecalho(const QString &campo, const erp::Value &valor);
    /// The chain-distribution row of the current item, made once.
    void criaDistribuicaoDoItem();
    /// "&Calcular"'s writes: each item's minimum price of the order's table.
    void precosMinimosDosItens();
};

/// The commit hook of the order window's saves: after a header save (0) it posts the order's
/// observation texts when they are being edited, so they are stored in the same transaction, and
/// writes the audit row of the change the order list prepared.
void PostaObservacoesPedido(short operacao);

/// The address data an order's customer must have, of his entity and of his own (postal code,
/// its city, the city's IBGE code): the first gap is refused with its warning and the silent
/// abort. A customer without rows passes.
void VerificaEnderecosCliente(const erp::Value &cliente);

/// The order window while it exists; nullptr otherwise.
extern TF_DigitacaoPedidoDetalhe *F_DigitacaoPedidoDetalhe;
