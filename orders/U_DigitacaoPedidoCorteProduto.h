#pragma once

#include "core/Value.h"
#include "forms/C_Form5.h"

#include <QList>

#include <functional>

class QLabel;
class QPlainTextEdit;
class TNumEdit;

namespace erp::db {
class Database;
class Query;
} // namespace erp::db

namespace erp::forms {
class MenuItem;
class SpeedButton;
} // namespace erp::forms

/// The cut of the order window's current item: part of its quantity leaves the order and waits,
/// as a pending cut of the customer, to be reclaimed into an order or discarded.
class TF_DigitacaoPedidoCorteProduto : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_DigitacaoPedidoCorteProduto(QObject *owner = nullptr);
    ~TF_DigitacaoPedidoCorteProduto() override;

    erp::forms::SpeedButton *btnCortarProduto; // owned (child)
    erp::forms::MenuItem *CortarProduto1;      // owned (child)
    QLabel *dbtCodigoProduto;                  // owned (child)
    QLabel *dbtNome;                           // owned (child)
    QLabel *dbtQuantidade;                     // owned (child)
    QLabel *dbtValorUnitario;                  // owned (child)
    QLabel *dbtQuantidadeOriginal;             // owned (child)
    QLabel *dbtQuantidadeCortada;              // owned (child)
    QList<QLabel *> dbtUnidades;               // owned (children): the unit after each quantity
    TNumEdit *nedtQtdeCortar;                  // owned (child)
    QPlainTextEdit *mmJustificativa;           // owned (child): at most 100 characters

    void FormShow();
    void btnCortarProdutoClick();
    /// Enter or Tab with a quantity and a justification cuts.
    void FormKeyUp(int Key);

private:
    /// The order window's item list, on the item being cut.
    erp::db::Query &Item() const;
    void MostraItem();
    /// Cuts the quantity from the item in one transaction; false when the item no longer has
    /// that much left to cut (nothing written).
    bool Corta(const erp::Value &chave, double quantidade, const QString &justificativa);
};

/// The cut window while it exists; nullptr otherwise.
extern TF_DigitacaoPedidoCorteProduto *F_DigitacaoPedidoCorteProduto;

/// Runs the writes of a cut's own columns with the connection's replication mode on, and switches
/// it off again also when they fail (the failure is raised again).
void EmModoReplicacao(erp::db::Database &db, const std::function<void()> &escritas);
