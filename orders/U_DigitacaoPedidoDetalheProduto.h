#pragma once

#include "core/Value.h"
#include "forms/C_DetailGrid5.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace erp::db {
class Query;
class UpdateSql;
} // namespace erp::db

namespace erp::ui {
class Grid;
} // namespace erp::ui

class TF_DigitacaoPedidoDetalheProdutoExportacao;

/// "Detalhe Itens": one item of a sales order, typed or changed. A record editor of the order
/// window's item query (its MainTable); it reads the order header through the order list and the
/// order window (F_DigitacaoPedido, F_DigitacaoPedidoDetalhe), and the order window's item checks
/// reach it back through F_DigitacaoPedidoDetalheProduto while it exists.
class TF_DigitacaoPedidoDetalheProduto : public TF_DetailGrid5
{
    Q_OBJECT
public:
    explicit TF_DigitacaoPedidoDetalheProduto(QObject *owner = nullptr);
    ~TF_DigitacaoPedidoDetalheProduto() override;

    // --- public fields ----------------------------------------------------------------------
    double xPeso = 0;
    double MediaPeso = 0;
    int MediaQuantidade = 0;
    double Quantidade = 0;
    int peso_anterior = 0;
    double v_preco_tabela = 0;
    int criterio = 0;
    QString vUnidadeMedida;
    int vVisualizaCriterioFat = 0;
    double OldComissao = 0;

    // --- datasets ---------------------------------------------------------------------------
    erp::db::Query *Q_Parametro_Funcionario;
    erp::db::Query *Q_Comissao;
    erp::db::Query *Q_Verifica;
    erp::db::Query *Q_Linha;
    erp::db::Query *Q_CodigoProdutoClienteAnterior;
    erp::db::Query *Q_TabelaPreco;
    erp::db::Query *Q_Estoque_venda;
    erp::db::Query *Q_Disponibilidade;
    erp::db::Query *Q_CriterioExpedicao;
    erp::db::UpdateSql *Upd_CriterioExpedicao;
    erp::db::Query *Q_Peso;
    erp::db::Query *Q_ReservaPallet;
    erp::db::Query *Q_ReservaCaixa;
    erp::db::Query *Q_Reserva;
    erp::db::Query *Q_ItemPedidoExportacao;
    erp::db::UpdateSql *Upd_ItemPedidoExportacao;

    // --- controls ---------------------------------------------------------------------------
    QTabWidget *PageControl1;
    QWidget *TabSheet1; ///< "Geral"
    QWidget *TabSheet2; ///< "Critério Expedição"
    QWidget *TabSheet3; ///< "Critério Faturamento"
    QWidget *tabObs;    ///< "Observação"
    QWidget *TabSheetExport;
    QFrame *pnlTabelaPreco;
    QComboBox *cmbTabelaPreco;
    QFrame *pnlProduto;
    QLineEdit *Codigo_Produto;
    QToolButton *B_Produto;
    QLabel *lblNomeProduto;
    QGroupBox *dbRgTipoUnidadeMedida;
    QRadioButton *rbUnidade;
    QRadioButton *rbQuilos;
    QGroupBox *AdrockDBRadioGroup2;
    QRadioButton *rbLeitor;
    QRadioButton *rbManual;
    QLineEdit *DBEdit2; ///< quantity
    QLabel *lblDescUnidade;
    QFrame *pnlRefaturamento;
    QLineEdit *edtQtdeExpedido;
    QGroupBox *gbEstoqueVirtual;
    QLabel *lblEstoqueVolumes;
    QLabel *lblEstoqueQuantidade;
    QToolButton *btnAtualizaEstoque;
    QGroupBox *gbEstoqueDisponibilidade;
    QLabel *lblDisponibilidadeVolumes;
    QLabel *lblDisponibilidadeQuantidade;
    QToolButton *SpeedButton1;
    QLineEdit *DBEdit3; ///< unit price
    QLabel *lblDesconto;
    QLineEdit *DBEdit5; ///< discount %, never shown
    QLabel *lblValorTotal;
    QLabel *lblValorTotalPedido;
    QLabel *lbDescMedia;
    QLabel *lbMedia;
    QLabel *lblComissao;
    QLabel *lblPercentualComissao;
    QLineEdit *DBEdit1; ///< commission %
    QLabel *lb_descricao_preco;
    QFrame *pnlItemPedidoQtdeAuxiliar;
    QLineEdit *DBEdit10;
    QFrame *PnlItemPedidoCampanhaFIFO;
    QLineEdit *edtI_CamanhaFIFO;
    QToolButton *B_Campanha;
    QLabel *lblDescricaoCampanha;
    QFrame *pnlProdutoCliente;
    QLineEdit *edtItemPedidoCliente;
    QLineEdit *edtCodigoProdutoCliente;
    QPlainTextEdit *mmObservacao;
    // "Critério Expedição"
    QCheckBox *DBCheckBox1; ///< "Permite Carregar Produção Dia"
    QFrame *pnlDesativarValidacaoOrdemVenda;
    QCheckBox *DBCheckBox2; ///< "Desativar Validação da Ordem de Venda"
    QLabel *lblOrdemVenda;
    QLineEdit *DBEdit9;
    QToolButton *b_OrdemVenda;
    QLabel *lblDescOrdemVenda;
    QLabel *lblDestinoAbate;
    QLineEdit *dbedtDestinoAbate;
    QToolButton *btnDestinoAbate;
    QLabel *lblDescricaoDestinoAbate;
    QRadioButton *RBDataProducao;
    QRadioButton *RbDataValidade;
    erp::ui::Grid *DBGrid1;
    QToolButton *B_Adiciona;
    QToolButton *B_Altera;
    QToolButton *B_Exclui;
    erp::ui::Grid *grdReservaPallet;
    QToolButton *btnReservaPallet;
    QToolButton *btnExcluiReservaPallet;
    erp::ui::Grid *grdReservaCaixa;
    QToolButton *btnReservaCaixa;
    QToolButton *btnExcluiReservaCaixa;
    QLabel *lblTotalDoITemValor;
    QLabel *lblFaltamValor;
    // "Critério Faturamento"
    QLineEdit *DBEdit4; ///< billing product
    QLineEdit *DBEdit6; ///< billing unit
    QToolButton *b_DescFaturamento;
    QLabel *lblNomeProdutoFaturamento;
    QToolButton *btnUnidade;
    QLabel *lblDescUnidadeFat;
    QLineEdit *DBEdit7; ///< billing quantity
    QLineEdit *DBEdit8; ///< billing unit price
    QLabel *lblValorTotalFaturamento;
    // "Exportação"
    QLabel *lblProdutoExp;
    QLabel *lblQuantExpt;
    QLabel *lblpesoexpr;
    QLineEdit *edtDrawnback;
    QGroupBox *GroupBoxExp;
    erp::ui::Grid *grdExportacao;
    QFrame *Panel5expindireta;
    QToolButton *btnincluiNEEXP;
    QToolButton *btnAlteraItemExp;
    QToolButton *btnexcluiItemExp;
    /// The export-link editor, created with the window and released with it.
    TF_DigitacaoPedidoDetalheProdutoExportacao *F_Exportacao = nullptr;

    // --- operations -------------------------------------------------------------------------
    void FormCreate();
    void FormShow();
    void FormClose(erp::ui::CloseAction &Action);
    void FormKeyPress(QChar &Key);
    void B_NovoClick();
    void B_GravaClick();
    void B_SairClick();
    void Novo1Click();
    void Grava1Click();
    void NovoItemAutomatico(bool Valor);
    void HabilitaEdicao();
    void HabilitaFormaExpedicao();
    bool PermiteAlterarFormaExpedicao();
    int BloqueiaFormaExpedicaoEmpresa(double CodigoEmpresa);
    bool PermiteAlterarPreco(double SequencialTabelaPreco);

    /// Refuses (raising an error) a quantity below what was already shipped of the item.
    void VerificaExpedicao();
    /// Whether the user may save this commission against the one the system proposed.
    bool ValidaPermissaoUsuario(double Value);
    /// Checks the item's own price table; refuses by the silent abort.
    bool validaTabelaPrecoItem();
    /// Gives the focus back to the product (new item) or the quantity (changed item).
    void FocaEditAposMensagem();

    void B_ProdutoClick();
    void Codigo_ProdutoEnter();
    void Codigo_ProdutoExit();
    double BuscaPrecoProduto(const QString &CodigoProduto);
    void CalculaMedia();
    void Valor_Total();
    void DBEdit2Enter();
    void DBEdit2Exit();
    void DBEdit3Exit();
    void DBEdit5Exit();
    void DBEdit1Exit();
    void dbRgTipoUnidadeMedidaClick();
    void dbRgTipoUnidadeMedidaExit();
    void AdrockDBRadioGroup2Click();
    void cmbTabelaPrecoCloseUp();
    void cmbTabelaPrecoExit();

    void Estoque_Vendas(double Codigo_Produto);
    void btnAtualizaEstoqueClick();
    void SpeedButton1Click();
    void B_CampanhaClick();
    void edtI_CamanhaFIFOExit();
    void edtI_CamanhaFIFOKeyDown(int &Key);
    void DBEdit5KeyDown(int &Key);
    void Codigo_ProdutoKeyDown(int &Key);
    bool CampanhaFIFOVigente(const QString &CodigoProduto);

    /// Shows the item row's values in the controls.
    void MostraItem();
    /// Lays the "Geral" tab's rows out to their contents.
    void ajustaGeral();

    // --- the other tabs -------------------------------------------------------------------
    /// Rereads the item's reservations and shows the item's total and what is left to reserve.
    void AtualizaDadosReserva();
    void CalculaValorFaturamento();
    /// Refuses (silent abort) an indirect-export item whose linked quantities differ from its own.
    void validaQuantidadeExpIndireta();
    void AtualizaCriterio();
    void ExibeColunasCriterio();
    void AtualizaListaCriterio();
    void ConfiguraExportacao();
    /// Whether the indirect-export links are in force for the order (tab and group visible).
    bool ExportacaoIndireta() const;
    void PageControl1Change();

    void b_adicionaClick();
    void b_alteraClick();
    void B_ExcluiClick();
    void RBDataProducaoClick();
    void b_OrdemVendaClick();
    void DBEdit9Exit();
    void DBCheckBox2Click();
    void btnDestinoAbateClick();
    void dbedtDestinoAbateExit();
    /// Shows or hides the slaughter destination's label, edit, button and description: only a
    /// product classified "CCO" goes to slaughter.
    void mostraDestinoAbate(bool visivel);
    void btnReservaPalletClick();
    void btnExcluiReservaPalletClick();
    void btnReservaCaixaClick();
    void btnExcluiReservaCaixaClick();
    void b_DescFaturamentoClick();
    void DBEdit4Exit();
    void btnUnidadeClick();
    void DBEdit6Exit();
    void btnincluiNEEXPClick();
    void btnAlteraItemExpClick();
    void btnexcluiItemExpClick();

    /// The stored item's key (the criteria, reservations and links hang on it).
    erp::Value ChaveItem() const;
    /// The item row's value of a field (null when the query lacks it).
    erp::Value CampoItem(const char *campo) const { return item(campo); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    double sequencial_produto = 0;
    double vSequencialTabelaPreco = 0;
    bool vMultiTabelaAppPedido = false;
    double Codigo_Almoxarifado = 0;
    QString Old_produto;
    QString New_produto;
    double Old_quantidade = 0;
    double New_quantidade = 0;
    double quantidade_pedido = 0;
    int situacao_alteracao = 0;
    bool AlteraPreco = false;
    bool Gravou = false;
    QGroupBox *ChkFormaExpedicaoOLD = nullptr;
    bool m_mostrando = false;

    erp::db::Query &Item() const;
    erp::db::Query &Cabecalho() const;
    erp::Value item(const char *campo) const;
    erp::Value cabecalho(const char *campo) const;
    void poeItem(const char *campo, const erp::Value &valor);
    bool itemInserindo() const;
    bool itemEditando() const;
    QString modoEmbarque() const;
    void abreDisponibilidade();
    /// Takes the table chosen in the combo; true when it changed.
    bool trocaTabelaPreco();
    void mostraComissao(bool visivel);
    void ligaEdit(QLineEdit *edit, const char *campo);

    // --- the other tabs -------------------------------------------------------------------
    void criaAbas();
    /// The tabs at opening: which show, the item's criteria, reservations and export links.
    void abreAbas(bool VisualizaCriterioExpedicao);
    void ligaAbas();
    void mostraAbas();
    /// Saves a new or changed item before a row that hangs on it, and puts it back in edit.
    void gravaItemAntes();
    /// The average weight of an item typed by the unit, read from the stored item when it has none.
    double pesoMedioExportacao();
    void criterioBeforePost(erp::db::Query &q);
    void exportacaoBeforePost(erp::db::Query &q);
    void excluiReserva(const char *tabela, const char *chave, erp::db::Query *lista);
};

extern TF_DigitacaoPedidoDetalheProduto *F_DigitacaoPedidoDetalheProduto;
