#pragma once

#include "core/Value.h"
#include "forms/C_DetailGrid5.h"

#include <QString>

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
}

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
    QLineEdit *DBEdit6; ///< billing unit
    QPlainTextEdit *mmObservacao;
    QFrame *pnlDesativarValidacaoOrdemVenda;
    QFrame *Panel5expindireta;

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
};

extern TF_DigitacaoPedidoDetalheProduto *F_DigitacaoPedidoDetalheProduto;
