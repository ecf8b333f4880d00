#pragma once

#include "forms/C_DetailGrid5.h"

class QLabel;
class QLineEdit;
class QToolButton;

/// "Detalhe Itens Exportação": one link of the item window's item to an entry invoice of indirect
/// export (the export registration number, the invoice and the quantity exported from it). A record
/// editor of the item window's links; the row's own checks run as it is posted.
class TF_DigitacaoPedidoDetalheProdutoExportacao : public TF_DetailGrid5
{
    Q_OBJECT
public:
    explicit TF_DigitacaoPedidoDetalheProdutoExportacao(QObject *owner = nullptr);
    ~TF_DigitacaoPedidoDetalheProdutoExportacao() override;

    QLineEdit *DBEditRE;   ///< NUMERO_RE
    QLineEdit *DBEditnota; ///< SEQUENCIAL_NOTA_ENTRADA
    QToolButton *btnNE;
    QLabel *lblNotaEntrada; ///< nota_entrada
    QLabel *lblSerie;       ///< SERIE
    QLabel *lblDataEntrada; ///< data_entrada
    QLabel *lblFornecedor;  ///< FORNECEDOR
    QLineEdit *DBEditqtd;   ///< QUANTIDADE_EXPORTADA

    void FormShow();
    void B_GravaClick();
    void btnNEClick();
    void DBEditnotaExit();
    void DBEditnotaKeyDown(int &Key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// Writes the typed values into the link row (in edit).
    void poeCampos();
    void mostraNota();
    bool m_mostrando = false;
};

extern TF_DigitacaoPedidoDetalheProdutoExportacao *F_DigitacaoPedidoDetalheProdutoExportacao;
