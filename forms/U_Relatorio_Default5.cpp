/*
 * Provides the base report page: the constructor lays out header and footer, and a caller then
 * sets the title and DataSet before asking for pages. Documento returns the pages and Preview
 * shows them; both wrap DataSet in a row source only when it is open. The logo is not read during
 * construction but by the beforePrint handlers, so a caller can still hide the image first and
 * spare the database query.
 */
#include "forms/U_Relatorio_Default5.h"

#include "forms/U_Preview.h"
#include "frame/Rotinas.h"
#include "report/Document.h"
#include "report/QueryRowSource.h"

#include <optional>

using namespace erp::report;

namespace {

// Adds a label whose size comes from its text: width and height start at 0 and auto-size sets
// them. The band keeps the element, and the reference lets the constructor store its address.
Label &rotulo(Band &banda, const QString &nome, const QString &texto, double x, double y)
{
    Label &l = banda.add<Label>(nome);
    l.setText(texto);
    l.setGeometry(x, y, 0, 0);
    l.setAutoSize(true);
    return l;
}

} // namespace

TF_Relatorio_Default5::TF_Relatorio_Default5(QObject *owner)
    : QObject(owner)
{
    setObjectName(QStringLiteral("F_Relatorio_Default5"));
    QuickRep1.page().setOrientation(QPageLayout::Portrait);
    QuickRep1.setPrintIfEmpty(true);
    const double largura = QuickRep1.page().bandWidth();

    QRBand2 = &QuickRep1.pageHeader();
    QRBand2->setHeight(56);
    QRImage1 = &QRBand2->add<Image>(QStringLiteral("QRImage1"));
    QRImage1->setGeometry(0, 0, 145, 47);
    QRLabel1 = &rotulo(*QRBand2,
                       QStringLiteral("QRLabel1"),
                       QStringLiteral("Título do Relatório"),
                       0,
                       14);
    QRLabel1->setFont(QFont(QStringLiteral("Arial"), 14));
    QRLabel1->setAlignment(Qt::AlignRight);
    QRLabel1->setAlignToBand(true);
    QRShape2 = &QRBand2->add<Shape>(QStringLiteral("QRShape2"), Shape::Kind::HorizontalLine);
    QRShape2->setGeometry(0, 52, largura, 2);

    QRBand4 = &QuickRep1.pageFooter();
    QRBand4->setHeight(24);
    ShapeRodape = &QRBand4->add<Shape>(QStringLiteral("ShapeRodape"), Shape::Kind::HorizontalLine);
    ShapeRodape->setGeometry(0, 0, largura, 2);
    const QFont rodape(QStringLiteral("Arial"), 8);
    QRLabel4 = &rotulo(*QRBand4,
                       QStringLiteral("QRLabel4"),
                       QStringLiteral(" NUVRA - Sistemas Corporativos"),
                       0,
                       6);
    QRLabel5 = &rotulo(*QRBand4, QStringLiteral("QRLabel5"), QStringLiteral("Emissão:"), 400, 6);
    QRSysData1 = &QRBand4->add<SystemField>(QStringLiteral("QRSysData1"),
                                            SystemField::Kind::DateTime);
    QRSysData1->setGeometry(452, 6, 0, 0);
    QRSysData1->setAutoSize(true);
    QRLabel6 = &rotulo(*QRBand4, QStringLiteral("QRLabel6"), QStringLiteral("Página:"), 660, 6);
    QRSysData2 = &QRBand4->add<SystemField>(QStringLiteral("QRSysData2"),
                                            SystemField::Kind::PageNumber);
    QRSysData2->setGeometry(largura - 40, 6, 40, 0);
    QRSysData2->setAlignment(Qt::AlignRight);
    QRSysData2->setAlignToBand(true);
    // The casts give the braced list one common pointer type; with Label and SystemField pointers
    // mixed, the loop could not deduce it.
    for (TextElement *texto : {static_cast<TextElement *>(QRLabel4),
                               static_cast<TextElement *>(QRLabel5),
                               static_cast<TextElement *>(QRSysData1),
                               static_cast<TextElement *>(QRLabel6),
                               static_cast<TextElement *>(QRSysData2)})
        texto->setFont(rodape);

    // Both hooks lead to CarregaLogotipo, so the logo is loaded whichever runs first, and the tag
    // turns the later call into a no-op.
    QuickRep1.beforePrint = [this] { QuickRep1BeforePrint(); };
    QRBand2->beforePrint = [this] { QRBand2BeforePrint(); };
}

TF_Relatorio_Default5::~TF_Relatorio_Default5() = default;

void TF_Relatorio_Default5::CarregaLogotipo()
{
    // A hidden image returns before the tag is set, so making it visible later still loads the
    // logo.
    if (!QRImage1->isVisible() || QRImage1Tag != 0)
        return;
    // Marked before the load, so a company without a logo is asked for only once and not at each
    // header.
    QRImage1Tag = 1;
    // LogotipoEmpresa already turns every failure into no logo.
    QRImage1->setImage(LogotipoEmpresa());
}

void TF_Relatorio_Default5::QuickRep1BeforePrint()
{
    CarregaLogotipo();
}

void TF_Relatorio_Default5::QRBand2BeforePrint()
{
    CarregaLogotipo();
}

// A closed or absent DataSet becomes a null source, which still yields a page because the report
// prints when empty. The source has to live until RenderizaRelatorio returns, hence the local
// optional.
Document TF_Relatorio_Default5::Documento()
{
    std::optional<QueryRowSource> dados;
    if (DataSet && DataSet->isActive())
        dados.emplace(*DataSet);
    return RenderizaRelatorio(QuickRep1, dados ? &*dados : nullptr);
}

// The preview is modal, so this call returns only after it is closed, and the local row source
// stays alive for as long as the preview may read from it. The last argument asks for the whole
// page in view.
void TF_Relatorio_Default5::Preview()
{
    std::optional<QueryRowSource> dados;
    if (DataSet && DataSet->isActive())
        dados.emplace(*DataSet);
    ExecutaPreview(nullptr, QuickRep1, dados ? &*dados : nullptr, true);
}
