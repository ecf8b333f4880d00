#pragma once

#include "price_release/C_LiberacaoPrecoDetalhe.h"

#include "core/Value.h"

#include <QColor>
#include <QDate>
#include <QString>

#include <functional>

#include <vector>

namespace erp::db {
class Query;
} // namespace erp::db

/// One order item handed by the order window to the release windows.
struct TLiberacaoTelaPedido
{
    double CODIGO_CLIENTE = 0; ///< the customer's entity code
    double CODIGO_EMPRESA = 0;
    double CODIGO_REPRESENTANTE = 0; ///< the agent's entity code
    double SEQUENCIAL_TABELA_PRECO = 0;
    QString NUMERO_TABELA;
    double CODIGO_PRODUTO = 0;
    double PRECO_ANTERIOR = 0;
    double PRECO_LIBERADO = 0;
    QDate DATA;
    double COMISSAO = 0;
    double ALTERA_COMISSAO = 0;
    double PRECO_CUSTO_ANTERIOR = 0;
    double PRECO_CUSTO_LIBERADO = 0;
    double ALTERA_PRECO_CUSTO = 0;
    double VENDA_LIBERADA = 0;
    double LIBERADO_PRECO_FORA_ALCADA = 0;
    double PESO_MINIMO_LIBERACAO = 0;
    double SEQUENCIAL_CONDICAO_PAGAMENTO = 0;
    QString CODIGO_CONDICAO_PAGAMENTO;
    double SEQUENCIAL_ITEM_PEDIDO = 0;
};

/// The editor of one price release: the current row of the release list's `MainTable`, reached
/// through F_LiberacaoPreco. Its exits look the keys up, propose the customer's table and
/// condition and work out the table price of a new release; opened from an order item it takes
/// the item over.
class TF_LiberacaoPrecoDetalhe : public TCF_LiberacaoPrecoDetalhe
{
    Q_OBJECT
public:
    explicit TF_LiberacaoPrecoDetalhe(QObject *owner = nullptr);
    ~TF_LiberacaoPrecoDetalhe() override;

    /// Set while the window is shown: the two check boxes react to clicks only then.
    bool Ativo = false;
    /// The order item being released: one element while the order window's command runs.
    std::vector<TLiberacaoTelaPedido> vLiberacaoTelaPedido;

    /// Follows the list's release rows (called by the list when it creates the window).
    void Acompanha(erp::db::Query &Liberacoes);
    /// Shows the release row's values in the controls (a new row signals none of its changes).
    void mostraCampos();

    void DBEdit3Exit();
    void DBEdit3KeyDown(int &Key);
    void DBEdit1Exit();
    void DBEdit1KeyDown(int &Key);
    void DBEdit5Exit();
    void DBEdit5KeyDown(int &Key);
    void DBEdit6Exit();
    void DBEdit6KeyDown(int &Key);
    void DBEdit2Exit();
    void DBEdit2KeyDown(int &Key);
    void AdrockDBDateTimeEdit1Exit();
    void DBEdit9Exit();
    /// The approval bands as warnings only.
    void DBEdit4Exit();
    void SpeedButton2Click();
    void SpeedButton8Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton1Click();
    void AdrockDBCheckBox1Click();
    void cxDBCheckBox1Click();
    void FormShow();
    void FormClose(erp::ui::CloseAction &Action);

    /// Whether the quantity state of the last ExibeQuantidadePrevista was "shown".
    bool QuantidadeExibida() const { return m_quantidadeExibida; }

private:
    enum class Tipo { Texto, Numero, Data, Marca, Exibe };
    struct Ligacao
    {
        QWidget *controle;
        QString campo;
        Tipo tipo;
    };

    void CarregaLiberacaoTelaPedido();
    void SugereTabelaCondicaoPadrao();
    void SugereTabelaPreco();
    void SugereCondicaoPagamento();
    void HabilitaCondicaoPagamento(bool Habilita);
    /// Shows or hides the quantity; with AjustaLinha, a row being edited takes the state (its
    /// quantity emptied when hidden).
    void ExibeQuantidadePrevista(bool Exibe, bool AjustaLinha = true);

    erp::db::Query &Linha() const;
    erp::Value valor(const QString &campo) const;
    void grava(const QString &campo, const erp::Value &v);
    /// The code typed in the edit is empty or 0.
    bool vazioOuZero(const QLineEdit *edit) const;
    /// The entity's key, or null when the code names none.
    erp::Value idEntidade(const erp::Value &codigo);
    void liga(QWidget *controle, const QString &campo, Tipo tipo);
    void escreveCampo(const Ligacao &ligacao);
    void pintaEdit(QWidget *edit, bool editavel, const QColor &cor);
    void trancaChaves(bool tranca);
    void pesquisa(QLineEdit *edit,
                  const QString &campo,
                  const std::function<erp::Value()> &abre,
                  const std::function<void()> &sai);

    bool CondicaoAtiva = true;
    bool m_quantidadeExibida = false;
    bool m_mostrando = false;
    erp::db::Query *m_linhas = nullptr;
    std::vector<Ligacao> m_ligacoes;

public:
    erp::db::Query *Q_Entidade; // owned (child)
};

extern TF_LiberacaoPrecoDetalhe *F_LiberacaoPrecoDetalhe;
