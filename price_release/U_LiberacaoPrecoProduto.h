#pragma once

#include "forms/C_Form5.h"

#include "core/Value.h"

#include <QDate>

#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;
class TNumEdit;

namespace erp::db {
class Query;
} // namespace erp::db

namespace erp::forms {
class MenuItem;
class SpeedButton;
} // namespace erp::forms

namespace erp::ui {
class Grid;
class GridColumn;
} // namespace erp::ui

/// "Planilha de Liberação": releases prices for many products of one header (company, customer,
/// agent, table, condition, "Rede" and a period) at once, one grid row per product, each row
/// written when it is posted.
class TF_LiberacaoPrecoProduto : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_LiberacaoPrecoProduto(QObject *owner = nullptr);

    // header
    QComboBox *dblEmpresa;
    TNumEdit *NumEdit2; // customer's entity code
    QToolButton *SpeedButton8;
    QLabel *lblCliente;
    TNumEdit *NumEdit1; // agent's entity code
    QToolButton *SpeedButton2;
    QLabel *lblRepresentante;
    QLineEdit *NumEdit3; // table number
    QToolButton *SpeedButton3;
    QLabel *lblTabela;
    QLineEdit *NumEdit4; // condition code
    QToolButton *SpeedButton4;
    QLabel *lblCondicao;
    QCheckBox *CheckBox1;           // "Rede"
    QLineEdit *AdrockDateTimeEdit1; // start, dd/mm/yyyy
    QLineEdit *AdrockDateTimeEdit2; // end
    erp::forms::SpeedButton *b_execute;
    erp::forms::MenuItem *Execute1;
    // grid and side bar
    erp::ui::Grid *DTVProduto;
    QLabel *lblPainel;
    QFrame *PanelBotoes;
    erp::forms::SpeedButton *B_Adiciona;
    erp::forms::SpeedButton *B_Exclui;
    erp::forms::SpeedButton *b_produtos;
    QMenu *PopupMenu1;
    erp::forms::MenuItem *Incluir1;
    erp::forms::MenuItem *Excluir1;
    erp::forms::MenuItem *ProdutosPadrao1;

    erp::db::Query *QEmpresa;
    erp::db::Query *Q_Produtos;
    erp::db::Query *Q_Parametros;
    erp::db::Query *Q_PermissaoUsuario;

    double v_codigo_representante = 0;
    double v_codigo_cliente = 0;
    double v_sequencial_tabela_preco = 0;
    double v_sequencial_condicao_pagamento = 0;
    double v_codigo_empresa = 0;
    double v_variacao_unidade_vendida = 0;

    void FormShow();
    void NumEdit2Exit();
    void NumEdit1Exit();
    void NumEdit3Exit();
    void NumEdit4Exit();
    void CheckBox1Click();
    void AdrockDateTimeEdit2Exit();
    void dblEmpresaClick();
    void b_executeClick();
    void B_AdicionaClick();
    void B_ExcluiClick();
    void b_produtosClick();
    void B_SairClick();
    void Q_ProdutosAfterOpen();
    void Q_ProdutosAfterInsert();
    void Q_ProdutosBeforePost();
    void Q_ProdutosAfterScroll();
    void DTVProdutoCODIGO_PRODUTOPropertiesValidate(erp::Value &DisplayValue,
                                                    QString &ErrorText,
                                                    bool &Error);
    void DTVProdutoPESO_MINIMOPropertiesValidate(erp::Value &DisplayValue,
                                                 QString &ErrorText,
                                                 bool &Error);
    void CarregaDadosProduto(const erp::Value &Codigo);
    void SpeedButton8Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    /// The lookup of the products that are not default ones, into the current row.
    void DTVProdutoCODIGO_PRODUTOPropertiesButtonClick();
    /// F3 in a header edit or in the grid's code column opens its lookup; Tab or Enter on the
    /// commission of a new row saves it and appends another.
    void FormKeyUp(int &Key);

private:
    /// Saves the row being typed, if any, under the header it was typed under (a row without a
    /// product is dropped).
    void gravaLinhaPendente();
    void pesquisa(QLineEdit *edit,
                  const std::function<erp::Value()> &abre,
                  const std::function<void()> &sai);
    erp::Value empresaCombo() const;
    QDate dia(const QLineEdit *edit) const;
    void quantidadeSomenteLeitura();
    bool liberarAcordo() const;
    bool cabecalhoCompleto() const;

    /// The header a row is saved under.
    struct Cabecalho
    {
        double cliente = 0;
        double representante = 0;
        double tabela = 0;
        double condicao = 0;
        double empresa = 0;
        QDate inicio;
        QDate fim;
        bool rede = false;
    };
    Cabecalho cabecalhoAtual() const;
    /// The header as it stood when the row being typed started.
    Cabecalho m_cabecalhoDaLinha;
};
