#pragma once

#include "forms/C_Print_Form5.h"
#include "orders/PedidoImpressaoRelatorio.h"

#include <QString>

#include <memory>

class QCheckBox;
class QLabel;
class TcxRadioGroup;

namespace erp::report {
class CharacterPages;
class MemoryRowSource;
} // namespace erp::report

/// "Impressão de Pedidos": the print dialog of the order list. It prints the orders the list put
/// under IN-list key 2 (the marker "/*FILTRO*/" of `Q_Pedidos`) in one of three layouts, one or two
/// orders per page or run on; a company whose print model is "B" always gets the sheet with taxes
/// per item, one order per page. Lives for one print command of the list.
class TF_DigitacaoPedidoParametroRelatorio : public TF_Print_Form5
{
    Q_OBJECT
public:
    explicit TF_DigitacaoPedidoParametroRelatorio(QObject *owner = nullptr);
    ~TF_DigitacaoPedidoParametroRelatorio() override;

    /// The orders placed on the current page.
    int vQtdePedidos = 0;
    QString codigo_representante;

    /// "Layout": "Venda", "Venda (Matricial)", "Distribuição".
    TcxRadioGroup *RadioGroup1;
    /// "Formato Página": "Contínuo", "Um por Página", "Dois por Página".
    TcxRadioGroup *RadioGroup2;
    QCheckBox *CheckBox2; ///< "Somente Pedidos não Impressos"
    QLabel *Label1;       ///< "Empresa"
    QLabel *Label2;       ///< the company of the list

    erp::db::Query *Q_Pedidos;    // owned (child)
    erp::db::Query *Q_ItemPedido; // owned (child)

    RelatorioPedidos Report1{RelatorioPedidos::Modelo::Venda};
    RelatorioPedidos Report2{RelatorioPedidos::Modelo::Distribuicao};
    RelatorioPedidos RepModeloB{RelatorioPedidos::Modelo::ModeloB};

    void FormShow();
    void RadioGroup1Click();
    void RadioGroup2Click();
    /// Both output buttons: `B_Visualiza` to the preview, `B_Imprime` to the printer.
    void B_ImprimeClick(QObject *Sender);

    /// Before a run of a page print-out: paging from the format, the logo once.
    void ReportBeforePrint(RelatorioPedidos &Relatorio);
    /// After an order's header: counts the order on its page and decides the next one's page.
    void ppGroupHeaderBandAfterPrint(RelatorioPedidos &Relatorio);
    /// Before an item row: the unit price with two decimals, or four when the order's prices
    /// use three or more.
    void ppDetailBand4BeforePrint(RelatorioPedidos &Relatorio);

    /// The text print-out of the current order of `Q_Pedidos` from line B + 1 of the page under
    /// way of `RDprint1`; its items are read again for it.
    void ImprimePedidoMatricial(int B);

    /// The list's print model ("B": the sheet with taxes per item).
    static QString ModeloImpressao();

    /// The job of the text print-out ("Venda (Matricial)") while it is being made.
    std::unique_ptr<erp::report::CharacterPages> RDprint1;

private:
    /// "Venda (Matricial)": the chosen orders, one or two a page, to the preview or the printer.
    void ImprimeMatricial(QObject *Sender);
    /// The heading of an order's text print-out, lines B + 1 to B + 9.
    void CabecalhoMatricial(int B);

    /// The records of the print-out: each chosen order with its items read again for it.
    std::unique_ptr<erp::report::MemoryRowSource> montaDados(bool somenteNaoImpressos);

    erp::report::MemoryRowSource *m_dados = nullptr; // the records of the run under way
    bool m_logotipoCarregado = false;
    QImage m_logotipo;
};

/// The print dialog while it exists.
extern TF_DigitacaoPedidoParametroRelatorio *F_DigitacaoPedidoParametroRelatorio;
