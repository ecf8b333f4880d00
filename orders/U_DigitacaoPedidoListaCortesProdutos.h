#pragma once

#include "forms/C_Form5.h"

#include <QSet>

#include <functional>

class QGroupBox;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace erp::db {
class Query;
} // namespace erp::db

namespace erp::forms {
class MenuItem;
class SpeedButton;
} // namespace erp::forms

namespace erp::ui {
class Grid;
} // namespace erp::ui

/// "Lista de Cortes de Produtos": the pending and the discarded cuts of the order window's
/// customer; selected pending cuts are reclaimed into the order in the window, or discarded.
class TF_DigitacaoPedidoListaCortesProdutos : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_DigitacaoPedidoListaCortesProdutos(QObject *owner = nullptr);
    ~TF_DigitacaoPedidoListaCortesProdutos() override;

    erp::db::Query *Q_Pendentes;   // owned (child): selections stay in its cache
    erp::db::Query *Q_Descartados; // owned (child)
    erp::forms::SpeedButton *btnRecuperar;
    erp::forms::SpeedButton *btnDescartar;
    erp::forms::MenuItem *Recuperar1;
    erp::forms::MenuItem *Descartar1;
    QGroupBox *rdgTipoFiltro; ///< "Todos" (0) or "Meu Pedido" (1)
    QRadioButton *rdgTipoFiltroTodos;
    QRadioButton *rdgTipoFiltroMeuPedido;
    QTabWidget *pgCtlListaCortesProdutos;
    QWidget *tsPendentes;
    QWidget *tsDescartados;
    erp::ui::Grid *cxGridPendentes;
    erp::ui::Grid *cxGridDescartados;
    QWidget *pnlSelecao;
    QPushButton *btnSelecionarTodos;
    QPushButton *btnDesmarcarTodos;
    QPushButton *btnInverterSelecao;

    /// The filter's item index: 0 every order of the customer, 1 only the order in the window.
    int TipoFiltro() const;

    void FormShow();
    void rdgTipoFiltroClick();
    void Q_PendentesBeforeOpen();
    void Q_PendentesAfterOpen();
    void Q_DescartadosBeforeOpen();
    void Q_DescartadosAfterOpen();
    void btnSelecionarTodosClick();
    void btnDesmarcarTodosClick();
    void btnInverterSelecaoClick();
    void btnDescartarClick();
    void btnRecuperarClick();

private:
    enum class Marca { Todos, Nenhum, Inverte };
    void MarcaLinhas(Marca marca);
    void Reabre();
    /// IN-list key 19 := the selected rows accepted by `aceita`; returns how many rows were
    /// selected. The current row stays.
    int ListaSelecionados(const std::function<bool(erp::db::Query &)> &aceita,
                          double *valor = nullptr);
    bool UltrapassouLimites(double valorPendente);
    /// Reclaims the listed cuts into the order; returns the listed cuts another user reclaimed or
    /// discarded meanwhile (left alone).
    QSet<qint64> Recupera();
};

/// The cut list while it exists; nullptr otherwise.
extern TF_DigitacaoPedidoListaCortesProdutos *F_DigitacaoPedidoListaCortesProdutos;
