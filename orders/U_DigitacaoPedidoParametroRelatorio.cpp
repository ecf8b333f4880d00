/*
 * Prints or previews orders in one of three banded reports or as plain character pages. Both
 * buttons end in B_ImprimeClick, which reopens Q_Pedidos, sets the divergence labels and picks the
 * output from the order's print model and the layout choice. The banded reports read a flat
 * in-memory table built by montaDados, while their band events handle page breaks, logo and price
 * format. The character path walks Q_Pedidos directly and places text by line and column.
 * Q_ItemPedido is shared by all these steps and is reopened for each order, and vQtdePedidos
 * counts orders per page in both paths.
 */
#include "orders/U_DigitacaoPedidoParametroRelatorio.h"

#include "core/Error.h"
#include "core/Format.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/RadioGroup.h"
#include "forms/U_Preview.h"
#include "frame/Rotinas.h"
#include "frame/Settings.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/PedidoImpressaoSql.h"
#include "orders/U_DigitacaoPedido.h"
#include "report/CharacterPages.h"
#include "report/Document.h"
#include "report/RowSource.h"
#include "report/TextPrinting.h"
#include "ui/Dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

using erp::Value;
using erp::report::MemoryRowSource;

TF_DigitacaoPedidoParametroRelatorio *F_DigitacaoPedidoParametroRelatorio = nullptr;

namespace {

// The values of both enums are radio item indexes, so they must follow the order of the captions
// given to RadioGroup1 and RadioGroup2 in the constructor.
enum Layout { Venda = 0, VendaMatricial = 1, Distribuicao = 2 };
enum Formato { Continuo = 0, UmPorPagina = 1, DoisPorPagina = 2 };

// The text print-out's title, for the preview and the print job.
const QString TituloMatricial = QStringLiteral("Impressão de Pedidos");
// Lines of an order from its base line: items up to B + 28, then "Continua" on B + 29.
constexpr int UltimaLinhaItens = 28;
constexpr int LinhaContinua = 29;

} // namespace

// Builds the choices, gives both queries their SQL and connects the three reports to the same
// handlers. No query is opened until a button is pressed.
TF_DigitacaoPedidoParametroRelatorio::TF_DigitacaoPedidoParametroRelatorio(QObject *owner)
    : TF_Print_Form5(owner)
{
    setName(QStringLiteral("F_DigitacaoPedidoParametroRelatorio"));
    setCaption(QStringLiteral("Impressão de Pedidos"));

    auto *empresa = new QHBoxLayout;
    // room between the caption and the company, which the window's own layout leaves none of
    empresa->setContentsMargins(4, 2, 4, 2);
    empresa->setSpacing(6);
    Label1 = new QLabel(QStringLiteral("Empresa"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    empresa->addWidget(Label1);
    empresa->addWidget(Label2, 1);
    Cliente->addLayout(empresa);
    RadioGroup1 = new TcxRadioGroup(this,
                                    QStringLiteral("Layout"),
                                    {QStringLiteral("Venda"),
                                     QStringLiteral("Venda (Matricial)"),
                                     QStringLiteral("Distribuição")});
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    // The initial choices are set before the OnClick handlers are assigned further down, so they
    // cannot trigger the rules between layout and page format.
    RadioGroup1->setItemIndex(Venda);
    RadioGroup2 = new TcxRadioGroup(this,
                                    QStringLiteral("Formato Página"),
                                    {QStringLiteral("Contínuo"),
                                     QStringLiteral("Um por Página"),
                                     QStringLiteral("Dois por Página")});
    RadioGroup2->setObjectName(QStringLiteral("RadioGroup2"));
    RadioGroup2->setItemIndex(Continuo);
    auto *escolhas = new QHBoxLayout;
    escolhas->addWidget(RadioGroup1);
    escolhas->addWidget(RadioGroup2);
    Cliente->addLayout(escolhas);
    CheckBox2 = new QCheckBox(QStringLiteral("Somente Pedidos não Impressos"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    Cliente->addWidget(CheckBox2);
    Cliente->addStretch(1);

    Q_Pedidos = new erp::db::Query(&DataBase(), this);
    Q_Pedidos->setObjectName(QStringLiteral("Q_Pedidos"));
    Q_Pedidos->setSql(TextoPedidosImpressao());
    Q_ItemPedido = new erp::db::Query(&DataBase(), this);
    Q_ItemPedido->setObjectName(QStringLiteral("Q_ItemPedido"));
    Q_ItemPedido->setSql(TextoItensPedidoImpressao());

    // The three reports share one set of handlers, and each lambda carries the report it belongs
    // to. The handlers keep pointers to the reports and to this form, so these must live as long
    // as the reports can run.
    for (RelatorioPedidos *r : {&Report1, &Report2, &RepModeloB}) {
        r->Relatorio.beforePrint = [this, r] { ReportBeforePrint(*r); };
        r->Grupo->header().afterPrint = [this, r] { ppGroupHeaderBandAfterPrint(*r); };
        r->Relatorio.detail().beforePrint = [this, r] { ppDetailBand4BeforePrint(*r); };
        // An order without items prints its header and footer only.
        r->Relatorio.detail().printWhen = [this] {
            // montaDados writes a row even for an order without items, and its empty item key
            // suppresses the detail band here. The test of m_dados covers the time outside a
            // print, when it is null.
            return m_dados && !m_dados->value(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")).isNull();
        };
    }

    // The inherited show step runs first, then this form's own, which may override the choices.
    onShow = [this] {
        TF_Print_Form5::FormShow();
        FormShow();
    };
    RadioGroup1->OnClick = [this] { RadioGroup1Click(); };
    RadioGroup2->OnClick = [this] { RadioGroup2Click(); };
    B_Visualiza->OnClick = [this] { B_ImprimeClick(B_Visualiza); };
    B_Imprime->OnClick = [this] { B_ImprimeClick(B_Imprime); };
}

// The global is cleared only if it still points to this object, so destroying an old form does not
// lose a newer one.
TF_DigitacaoPedidoParametroRelatorio::~TF_DigitacaoPedidoParametroRelatorio()
{
    if (F_DigitacaoPedidoParametroRelatorio == this)
        F_DigitacaoPedidoParametroRelatorio = nullptr;
}

// Gives the print model of the order window's current order, or an empty string when there is no
// window, no open table or no row. Callers compare it with "B", so the empty string leads to the
// ordinary layouts.
QString TF_DigitacaoPedidoParametroRelatorio::ModeloImpressao()
{
    if (!F_DigitacaoPedido || !F_DigitacaoPedido->MainTable
        || !F_DigitacaoPedido->MainTable->isActive() || F_DigitacaoPedido->MainTable->isEmpty())
        return {};
    return F_DigitacaoPedido->MainTable->fieldByName(QStringLiteral("MODELO_IMPRESSAO_PEDIDO"))
        .asString();
}

// Model "B" has its own report, so the layout and page format are fixed to one order per page and
// locked. For other models the user's choices stay as they are.
void TF_DigitacaoPedidoParametroRelatorio::FormShow()
{
    if (ModeloImpressao() == QLatin1String("B")) {
        RadioGroup1->setItemIndex(Venda);
        RadioGroup2->setItemIndex(UmPorPagina);
        RadioGroup1->setEnabled(false);
        RadioGroup2->setEnabled(false);
    }
    if (F_DigitacaoPedido && F_DigitacaoPedido->Q_Empresa->isActive())
        Label2->setText(
            F_DigitacaoPedido->Q_Empresa->fieldByName(QStringLiteral("Razao_Social")).asString());
    codigo_representante = QStringLiteral("0");
    // The filter applies to the distribution layout alone, so it starts disabled; RadioGroup1Click
    // enables it when that layout is picked.
    CheckBox2->setEnabled(false);
}

void TF_DigitacaoPedidoParametroRelatorio::RadioGroup1Click()
{
    CheckBox2->setEnabled(RadioGroup1->ItemIndex() == Distribuicao);
    // The character print-out does not accept the continuous format, so choosing it moves the
    // format straight to two per page and spares the user the refusal in RadioGroup2Click.
    if (RadioGroup1->ItemIndex() == VendaMatricial)
        RadioGroup2->setItemIndex(DoisPorPagina);
}

// Refuses the continuous format for the character print-out and puts two per page back. Setting
// that index cannot lead to a second refusal, because the new value is no longer Continuo.
void TF_DigitacaoPedidoParametroRelatorio::RadioGroup2Click()
{
    if (RadioGroup1->ItemIndex() == VendaMatricial && RadioGroup2->ItemIndex() == Continuo) {
        erp::ui::messageDlg(QStringLiteral("Opção não permitida para \"Venda (Matricial)\""),
                            erp::ui::Icon::Information,
                            {erp::ui::Result::Ok});
        RadioGroup2->setItemIndex(DoisPorPagina);
    }
}

// Joins orders and items into one flat table, one row per item with the order's columns repeated,
// which lets a report group by order. Q_Pedidos must already be open; it is walked from its first
// row to its end. For example, an order with three items gives three rows numbered 1 to 3, and one
// without items gives a single row.
std::unique_ptr<MemoryRowSource> TF_DigitacaoPedidoParametroRelatorio::montaDados(
    bool somenteNaoImpressos)
{
    const QStringList camposPedido = RelatorioPedidos::CamposPedido();
    const QStringList camposItem = RelatorioPedidos::CamposItem();
    // Every row must hold its values in exactly this sequence, order columns first and item
    // columns after them.
    auto dados = std::make_unique<MemoryRowSource>(camposPedido + camposItem);
    for (Q_Pedidos->first(); !Q_Pedidos->eof(); Q_Pedidos->next()) {
        // A null IMPRESSO counts as not printed: this module never sets the flag, so an order
        // another program has not marked is printed again.
        if (somenteNaoImpressos && Q_Pedidos->fieldByName(QStringLiteral("IMPRESSO")).asFloat() != 0)
            continue;
        std::vector<Value> pedido;
        for (const QString &campo : camposPedido) {
            Value v = Q_Pedidos->fieldByName(campo).value();
            // The observations are separated by carriage returns; a report line breaks at a
            // line feed.
            if (campo == QLatin1String("observacoes_concatenadas") && !v.isNull())
                v = Value(v.toString().replace(QLatin1Char('\r'), QLatin1Char('\n')));
            pedido.push_back(v);
        }
        Q_ItemPedido->close();
        Q_ItemPedido->setParam(QStringLiteral("SEQUENCIAL_PEDIDO"),
                               Q_Pedidos->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value());
        Q_ItemPedido->open();
        if (Q_ItemPedido->isEmpty()) {
            std::vector<Value> linha = pedido;
            // Without items the row is padded to full width with default values, so that the order
            // still reaches the report and its columns stay aligned.
            linha.resize(size_t(camposPedido.size() + camposItem.size()));
            dados->addRow(std::move(linha));
            continue;
        }
        // ITEM_NUMERO is not read from the query but counted here, starting again at 1 for each
        // order.
        int numero = 0;
        for (Q_ItemPedido->first(); !Q_ItemPedido->eof(); Q_ItemPedido->next()) {
            std::vector<Value> linha = pedido;
            for (const QString &campo : camposItem) {
                linha.push_back(campo == QLatin1String("ITEM_NUMERO")
                                    ? Value(++numero)
                                    : Q_ItemPedido->fieldByName(campo).value());
            }
            dados->addRow(std::move(linha));
        }
    }
    return dados;
}

// Serves both buttons: Sender decides only between preview and printing, so both go through the
// same data and layout choice. Q_Pedidos is closed and reopened on each press, so the print uses
// the data of that moment.
void TF_DigitacaoPedidoParametroRelatorio::B_ImprimeClick(QObject *Sender)
{
    // 1. The divergence label follows the first order's items, for every order of the print.
    Q_Pedidos->close();
    Q_Pedidos->setParam(QStringLiteral("SOMENTE_AGUARDANDO_LIBERACAO"), Value(0));
    Q_Pedidos->open();
    bool divergencia = false;
    if (!Q_Pedidos->isEmpty()) {
        Q_Pedidos->first();
        Q_ItemPedido->close();
        Q_ItemPedido->setParam(QStringLiteral("SEQUENCIAL_PEDIDO"),
                               Q_Pedidos->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value());
        Q_ItemPedido->open();
        for (Q_ItemPedido->first(); !Q_ItemPedido->eof(); Q_ItemPedido->next()) {
            // One item marked "*" is enough to show the label. With no orders or no marked item it
            // is hidden, which also undoes the state left by an earlier print.
            if (Q_ItemPedido->fieldByName(QStringLiteral("PROBLEMA_CADASTRAL")).asString()
                == QLatin1String("*"))
                divergencia = true;
        }
    }
    Report1.lbDivergencia->setVisible(divergencia);
    RepModeloB.lbDivergencia->setVisible(divergencia);

    // 2-3.
    RelatorioPedidos *relatorio = nullptr;
    // Model "B" is tested first and so wins over whatever the layout group shows.
    if (ModeloImpressao() == QLatin1String("B"))
        relatorio = &RepModeloB;
    else if (RadioGroup1->ItemIndex() == Venda)
        relatorio = &Report1;
    else if (RadioGroup1->ItemIndex() == Distribuicao)
        relatorio = &Report2;
    else {
        // The character path reads the queries itself, so it leaves before the in-memory table is
        // built and m_dados stays null.
        ImprimeMatricial(Sender);
        return;
    }
    // The checkbox may remain checked after the user switches to another layout, so its state
    // counts only together with the distribution report.
    const bool somenteNaoImpressos = relatorio == &Report2 && CheckBox2->isChecked();
    std::unique_ptr<MemoryRowSource> dados = montaDados(somenteNaoImpressos);
    m_dados = dados.get();
    // The band events reach the current row through m_dados, which does not own the table. This
    // guard is declared after the owner and is therefore destroyed first, so the pointer is null
    // before the table is freed, even when printing throws.
    struct Fim
    {
        erp::report::MemoryRowSource *&dados;
        ~Fim() { dados = nullptr; }
    } fim{m_dados};

    // 4.
    if (Sender == B_Visualiza)
        ExecutaPreview(this, relatorio->Relatorio, dados.get());
    else
        ImprimeDocumento(RenderizaRelatorio(relatorio->Relatorio, dados.get()), this);
}

// Resets the state one run leaves behind: the order counter and the group's page break. With one
// order per page the break is on from the start; for the other formats it begins off.
void TF_DigitacaoPedidoParametroRelatorio::ReportBeforePrint(RelatorioPedidos &Relatorio)
{
    Relatorio.Grupo->setNewPage(false);
    if (!m_logotipoCarregado) {
        // Set before the attempt, so a logo that fails to load is not tried again on later prints
        // of this form.
        m_logotipoCarregado = true;
        try {
            m_logotipo = LogotipoEmpresa();
        } catch (...) {
            // the print-out goes out without the logo
        }
    }
    Relatorio.ppImage1->setImage(m_logotipo);
    vQtdePedidos = 1;
    Relatorio.Grupo->setNewPage(RadioGroup2->ItemIndex() == UmPorPagina);
}

// Decides, once an order's header has printed, whether the next order starts a new page; only two
// per page needs this. The counter starts at 1. The first header makes it 2, so the second order
// stays on the page; the second makes it 3, so the break is turned on for the third order and the
// counter returns to 1.
void TF_DigitacaoPedidoParametroRelatorio::ppGroupHeaderBandAfterPrint(RelatorioPedidos &Relatorio)
{
    ++vQtdePedidos;
    if (RadioGroup2->ItemIndex() != DoisPorPagina)
        return;
    if (vQtdePedidos < 3) {
        Relatorio.Grupo->setNewPage(false);
    } else {
        Relatorio.Grupo->setNewPage(true);
        vQtdePedidos = 1;
    }
}

// Chooses the unit price format for each item: two decimals when QTDE_DECIMAL is below 3, four
// otherwise. A report without a unit price field is left alone.
void TF_DigitacaoPedidoParametroRelatorio::ppDetailBand4BeforePrint(RelatorioPedidos &Relatorio)
{
    if (!Relatorio.dbValorUnitario || !m_dados)
        return;
    const double decimais = m_dados->value(QStringLiteral("QTDE_DECIMAL")).toDouble();
    Relatorio.dbValorUnitario->setDisplayFormat(decimais < 3 ? QStringLiteral("#,0.00")
                                                             : QStringLiteral("#,0.0000"));
}

// Builds the whole job in memory first, then previews or prints it. Any format other than one per
// page puts two orders on a page.
void TF_DigitacaoPedidoParametroRelatorio::ImprimeMatricial(QObject *Sender)
{
    // A job without orders sends nothing and shows nothing.
    if (Q_Pedidos->isEmpty())
        return;
    const bool umPorPagina = RadioGroup2->ItemIndex() == UmPorPagina;
    // With one order per page the size is half, as only B = 1 is used; 66 leaves room for a second
    // order at B = 35.
    RDprint1 = std::make_unique<erp::report::CharacterPages>(umPorPagina ? 33 : 66);
    // Drops the job on every way out, including an exception, so RDprint1 is set only while the
    // page helpers run.
    struct Fim
    {
        std::unique_ptr<erp::report::CharacterPages> &job;
        ~Fim() { job.reset(); }
    } fim{RDprint1};

    int B = 1;
    vQtdePedidos = 1;
    for (Q_Pedidos->first(); !Q_Pedidos->eof(); Q_Pedidos->next()) {
        ImprimePedidoMatricial(B);
        if (umPorPagina) {
            RDprint1->newPage();
            B = 1;
        } else if (vQtdePedidos < 2) {
            B = 35;
        } else {
            RDprint1->newPage();
            vQtdePedidos = 0;
            B = 1;
        }
        ++vQtdePedidos;
    }
    RDprint1->close();

    // The preview's print button sends the very job "&Imprime" sends, by the settings of the
    // moment it is pressed.
    auto job = std::make_shared<const erp::report::CharacterPages>(std::move(*RDprint1));
    // The callback holds a shared reference to the pages, so they outlive this function and the
    // reset of RDprint1 for as long as the preview keeps the callback.
    auto imprime = [job] {
        erp::report::printText(*job, erp::settings::textPrinter(), TituloMatricial);
    };
    if (Sender == B_Visualiza)
        ExecutaPreview(this, job->document(), TituloMatricial, imprime);
    else
        imprime();
}

// Writes the order's heading relative to its base line B, from B + 1 to the rule on B + 9. Called
// again with the same B on each continuation page, it reads the current row of Q_Pedidos, which
// must not move meanwhile.
void TF_DigitacaoPedidoParametroRelatorio::CabecalhoMatricial(int B)
{
    erp::report::CharacterPages &p = *RDprint1;
    auto campo = [this](const char *nome) {
        return Q_Pedidos->fieldByName(QString::fromLatin1(nome)).asString();
    };
    p.text(B + 1, 2, QStringLiteral("PEDIDO ") + campo("NUMERO_PEDIDO"));
    p.textRight(B + 1,
                80,
                QStringLiteral("DATA ")
                    + erp::formatValue(Q_Pedidos->fieldByName(QStringLiteral("DATA_EMISSAO")).value(),
                                       QStringLiteral("dd/mm/yyyy")));
    p.rule(B + 2);
    p.text(B + 3,
           2,
           (QStringLiteral("CLIENTE    ") + campo("CODIGO_CLIENTE") + QStringLiteral(" - ")
            + campo("NOME_CLIENTE"))
               .left(49));
    p.text(B + 3, 50, (QStringLiteral("VENDEDOR ") + campo("NOME_FANTASIA_REPRESENTANTE")).left(40));
    p.text(B + 4, 2, QStringLiteral("ENDERECO   ") + campo("CLIENTE_ENDERECO_NUMERO"));
    p.text(B + 4, 50, QStringLiteral("BAIRRO   ") + campo("CLIENTE_BAIRRO"));
    p.text(B + 5,
           2,
           QStringLiteral("CIDADE     ") + campo("CLIENTE_CIDADE") + QStringLiteral("-")
               + campo("CLIENTE_UF"));
    p.text(B + 5, 50, QStringLiteral("FONE     ") + campo("FONE_CLIENTE"));
    p.text(B + 6,
           2,
           QStringLiteral("COND PAGTO ") + campo("DESCRICAO_CONDICAO_PAGAMENTO")
               + QStringLiteral(" - ") + campo("ESPECIE_COBRANCA"));
    p.rule(B + 7);
    p.text(B + 8, 2, QStringLiteral("PRODUTO"));
    p.text(B + 8, 10, QStringLiteral("DESCRIÇÃO"));
    p.text(B + 8, 52, QStringLiteral("UNID."));
    p.text(B + 8, 60, QStringLiteral("QTDE"));
    p.textRight(B + 8, 80, QStringLiteral("UNITÁRIO"));
    p.rule(B + 9);
}

void TF_DigitacaoPedidoParametroRelatorio::ImprimePedidoMatricial(int B)
{
    erp::report::CharacterPages &p = *RDprint1;
    CabecalhoMatricial(B);

    Q_ItemPedido->close();
    Q_ItemPedido->setParam(QStringLiteral("SEQUENCIAL_PEDIDO"),
                           Q_Pedidos->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value());
    Q_ItemPedido->open();
    auto item = [this](const char *nome) {
        return Q_ItemPedido->fieldByName(QString::fromLatin1(nome));
    };
    // An item that would pass line B + 28 goes on a new page under the order's heading again,
    // from B + 11, and the page it leaves says it goes on.
    int linha = B + 9;
    for (Q_ItemPedido->first(); !Q_ItemPedido->eof(); Q_ItemPedido->next()) {
        ++linha;
        if (linha > B + UltimaLinhaItens) {
            p.textRight(B + LinhaContinua, 80, QStringLiteral("**Continua**"));
            p.newPage();
            CabecalhoMatricial(B);
            linha = B + 11;
        }
        const QString unitario = item("QTDE_DECIMAL").asFloat() < 3 ? QStringLiteral(",0.00#")
                                                                    : QStringLiteral(",0.0000#");
        p.text(linha, 2, item("CODIGO_PRODUTO").asString());
        // Cut to 40 characters, the name ends at column 49 and stays clear of the unit at column
        // 52.
        p.text(linha, 10, item("NOME").asString().left(40));
        p.text(linha, 52, item("TIPO_UNIDADE_MEDIDA_PRODUTO").asString());
        p.text(linha, 60, erp::formatFloat(QStringLiteral(",0.00#"), item("QUANTIDADE").asFloat()));
        p.textRight(linha, 80, erp::formatFloat(unitario, item("VALOR_UNITARIO").asFloat()));
    }
    // The footer never shares a line with an item.
    const int rodape = std::max(B + UltimaLinhaItens, linha + 1);
    p.text(rodape, 3, QStringLiteral("FAVOR CONFERIR A MERCADORIA NO ATO DA ENTREGA"));
    p.text(rodape + 1, 3, QStringLiteral("NAO ACEITAREMOS RECLAMACOES POSTERIORES"));
}
