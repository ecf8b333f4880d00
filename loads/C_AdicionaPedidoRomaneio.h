#pragma once

#include "core/Value.h"
#include "forms/C_Form5.h"
#include "loads/RomaneioSql.h"

#include <QString>

#include <vector>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TcxRadioGroup;
class TF_DigitacaoPedido;

namespace erp::db {
class Query;
} // namespace erp::db

namespace erp::forms {
class SpeedButton;
} // namespace erp::forms

namespace erp::ui {
class Grid;
class GridColumn;
} // namespace erp::ui

/// The load assignment windows' common part: the candidate orders of the order list's company and
/// period on the left, the load being built on the right, with the filters, the loads of the user,
/// the loading-order moves, the routing-integration check and the weight. The two windows differ
/// in their query texts and in a few steps, by `janela`; each keeps its own class, caption and
/// control names. The order list (F_DigitacaoPedido) must exist while the window works.
class TCF_AdicionaPedidoRomaneio : public TF_Single_Form5
{
    Q_OBJECT
public:
    TCF_AdicionaPedidoRomaneio(QObject *owner, JanelaRomaneio janela);
    ~TCF_AdicionaPedidoRomaneio() override;

    JanelaRomaneio janela() const { return m_janela; }

    // --- fields ----------------------------------------------------------------------------
    /// "R": the orders of a sales region; anything else: of a sales team.
    QString vFiltro_digitacao_pedido;
    /// The key of the load shown (empty: none).
    QString sequencial_romaneio;
    /// 1 once an existing load was chosen for the next add command.
    int existe_romaneio = 0;
    int ordem_carregamento = 0;
    int ordem = 0;
    int count = 0;
    std::vector<double> sequencialPedidosIncluir;
    QString clausula_in;
    /// The list text chosen at show.
    QString FSQLRomaneio;
    bool FIsRegiao = false;
    bool FIsEquipe = false;

    // --- controls --------------------------------------------------------------------------
    erp::forms::SpeedButton *b_enviar;   // owned (child); named b_Enviar in the loading window
    erp::forms::SpeedButton *b_Romaneio; // owned (child)
    QCheckBox *chkMeusPedidos;           // owned (child); nullptr in the loading window
    QCheckBox *CHK_FiltroData;
    QDateEdit *EDT_DataInicial;
    QLabel *Label_a; // nullptr in the loading window
    QDateEdit *EDT_DataFinal;
    QPushButton *B_Filtrar;
    TcxRadioGroup *rdgNomeSocialRazaoSocial;
    QLabel *Label_Observacoes;
    QLineEdit *Edit1;
    QGroupBox *GroupBox_Pedidos;
    erp::ui::Grid *DBGrid1;
    QWidget *Panel_Botoes;
    QPushButton *b_Adiciona_Todos;
    QPushButton *b_Adiciona;
    QPushButton *b_Remove_Todos;
    QPushButton *b_Remove;
    QGroupBox *GroupBox_Romaneio;
    erp::ui::Grid *DBGrid2;
    QWidget *Panel_SobeDesce;
    QPushButton *b_Sobe;
    QPushButton *b_Desce;
    QWidget *Panel_Rodape;
    QLabel *Label4; ///< the number of orders on the load
    QLabel *Label5; ///< the load's weight

    // --- datasets ---------------------------------------------------------------------------
    erp::db::Query *Q_Pedidos;                // owned (child)
    erp::db::Query *Q_PedidosEquipe;          // owned (child): text only
    erp::db::Query *Q_PedidosRegiao;          // owned (child): text only
    erp::db::Query *Q_PedidoEquipeFiltroData; // owned (child): text only
    erp::db::Query *Q_PedidoRegiaoFiltroData; // owned (child): text only
    erp::db::Query *Q_Pedido_Romaneio;        // owned (child)
    erp::db::Query *Q_VerificaRoteirizacao;   // owned (child)

    // --- handlers ---------------------------------------------------------------------------
    void FormCreate();
    void FormCanResize();
    void CHK_FiltroDataClick();
    void B_FiltrarClick();
    void rdgNomeSocialRazaoSocialPropertiesChange();
    /// Sorts the grid's dataset by the column's field.
    void CliqueTitulo(erp::ui::GridColumn *Column);
    /// Opens one of the user's loads not yet sent, chosen in the lookup.
    void b_RomaneioClick();
    void b_SobeClick();
    void b_DesceClick();
    void Q_Pedido_RomaneioAfterScroll();
    void Q_Pedido_RomaneioAfterOpen();
    void Q_PedidosAfterOpen();
    void Q_PedidosBeforeOpen();

    // --- commands that build and send a load -------------------------------------------------
    /// ">" (and a double-click in the candidate grid): places the selected orders.
    void b_AdicionaClick();
    /// ">>": places every order of the candidate list.
    void b_Adiciona_TodosClick();
    /// "<": takes the selected orders off the load.
    void b_RemoveClick();
    /// "<<": takes the orders off the load (in the loading window those without lot rows) and
    /// leaves the window without a load.
    void b_Remove_TodosClick();
    /// "&Enviar Expedição": the freight and registry checks, then the load marked as sent with
    /// the observation (its loading order reversed first when the first window's company asks).
    void b_EnviarClick();
    /// Closing with a load shown: the first window asks whether to send it (No takes its orders
    /// off); the loading window refuses silently. A stop or an error keeps the window open.
    void FormCloseQuery(bool &CanClose);
    /// The cost object of an order's category (null when none).
    erp::Value BuscaObjetoCusto(const erp::Value &pedido);

    // --- routines ---------------------------------------------------------------------------
    /// Sets the candidate list's company, period and team or region from the order list.
    void ParametrosPedidos();
    /// Shows `b_Romaneio` only while the user has a load of the company not yet sent.
    void VerificaRomaneiosAbertos();
    /// Stops the command (the warning and the silent abort) when the load went to a routing
    /// system and the user may not change such loads.
    void ValidaRomaneioIntegrado(const erp::Value &romaneio);
    /// The six load buttons, off for an integrated load the user may not change.
    void HabilitaBotoesRoteirizacao(const erp::Value &romaneio);
    /// Reopens the load and returns to the order that was current.
    void ReposicionaRegistro();
    /// Reopens the load `sequencial_romaneio` of the company and shows its number of orders.
    void AbreRomaneio();
    /// Shows the weight of the load's orders in `Label5` (nothing when it has none).
    void AtualizaPeso();
    /// Lays the groups and panels out by the window's width.
    void AjustaLayout();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    /// The order list the window reads (its company, period, team or region, permissions).
    TF_DigitacaoPedido &lista() const;
    /// The company chosen in the order list.
    erp::Value empresa() const;
    /// The team typed in the order list as a number (its digits; 0 for every team).
    erp::Value equipe() const;
    /// The region typed in the order list as a number (0 for every region); a text that is not
    /// a whole number is refused with its message.
    erp::Value regiao() const;
    /// Copies a list text into Q_Pedidos with the team or region parameter, by the window's
    /// `vFiltro_digitacao_pedido`, and keeps the text in FSQLRomaneio.
    void escolheTextoPedidos();
    /// The period the candidate list covers.
    std::pair<erp::Value, erp::Value> periodo() const;
    /// Opens the candidate list over the order list's company and period (the team or region
    /// parameter is set by the caller).
    void abrePedidos();
    /// The delivery-date edits and "Filtrar" follow the filter box.
    void habilitaFiltroData();
    /// The order list's permission row of the user, opened first when closed.
    erp::db::Query &permissoes() const;
    /// Whether the user's permission row has `campo` at 1 (false without a row).
    bool temPermissao(const QString &campo) const;
    /// Runs one loading-order move of the current load row.
    void moveOrdem(const char *funcao);
    /// Whether the remove buttons may act on the current load row (no lot rows).
    bool podeRemover() const;
    /// The weight statement of the window, over a bound array of order keys.
    QString textoPeso() const;
    /// The width a list's group needs to show its rows whole up to the customer's name, with
    /// room for a vertical scroll bar.
    int larguraAteCliente(erp::ui::Grid *grade) const;

private:
    struct Colocacao;
    /// Both add commands: `registros` are the candidate rows in the order they are taken.
    void adiciona(QList<int> registros, bool todos);
    /// Both remove commands over load rows.
    void remove(const QList<int> &registros, bool todos);
    /// Without a load shown: the question, the picker and the checks of a picked load; true when
    /// a new load is to be made, false when the picker chose one (in `sequencial_romaneio`).
    bool escolheRomaneio();
    /// The window without a load.
    void semRomaneio();

    JanelaRomaneio m_janela;
};
