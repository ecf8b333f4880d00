#pragma once

#include "forms/C_DetailGrid5.h"

#include <QDate>

class QFrame;
class QLineEdit;

/// "Detalhes Critério Expedição": one shipping criterion of the item window's item, a window of
/// dates (production or validity, as the item window's choice says) or a batch, with its quantity.
/// A record editor of the item window's criteria; the row's own checks run as it is posted.
class TF_DigitacaoPedidoDetalheProdutoCriterioExpedicao : public TF_DetailGrid5
{
    Q_OBJECT
public:
    explicit TF_DigitacaoPedidoDetalheProdutoCriterioExpedicao(QObject *owner = nullptr);
    ~TF_DigitacaoPedidoDetalheProdutoCriterioExpedicao() override;

    QFrame *pnlData;
    QLineEdit *AdrockDBDateTimeEdit1; ///< DATA_INICIAL, typed dd/mm/yyyy
    QLineEdit *AdrockDBDateTimeEdit2; ///< DATA_FINAL
    QFrame *pnlNumeroLote;
    QLineEdit *DBEdit1; ///< NUMERO_LOTE
    QLineEdit *DBEdit4; ///< QUANTIDADE

    void FormShow();
    void B_GravaClick();
    /// Refuses (silent abort, focus on the field) empty or inverted dates, or an empty batch.
    /// Also run as the row is posted, so a save from the close question is checked the same.
    void ValidaCampos();

    /// The typed dates; invalid when empty or not a date.
    QDate DataInicial() const;
    QDate DataFinal() const;
    /// The typed quantity (0 when empty).
    double Quantidade() const;

    static QDate LeData(const QLineEdit *edit);
    static void PoeData(QLineEdit *edit, const QDate &data);

private:
    /// Writes the typed batch and quantity into the criterion row.
    void poeCampos();
    bool m_mostrando = false;
};

extern TF_DigitacaoPedidoDetalheProdutoCriterioExpedicao
    *F_DigitacaoPedidoDetalheProdutoCriterioExpedicao;
