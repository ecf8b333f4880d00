#include "ResumoVendasGrafico.h"

#include "core/Error.h"
#include "core/Format.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/C_Form5.h"

#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QLegendMarker>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrinter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Share of the pie, in percent, below which a slice shows no mark of its own.
constexpr double FatiaMinimaComMarca = 4;

// The pie's diameter as a share of the plot area's smaller side, when its marks leave room.
constexpr double TamanhoPizza = 0.7;

// Qt cuts a mark that would reach past the plot area ("540...."): the pie gives up the room its
// widest and tallest shown marks take beside and above it, on their leader lines.
void AbreEspacoParaAsMarcas(QPieSeries *serie)
{
    const QChart *chart = serie->chart();
    const QRectF area = chart ? chart->plotArea() : QRectF();
    if (area.isEmpty())
        return;
    double largura = 0;
    double altura = 0;
    double braco = 0;
    for (const QPieSlice *s : serie->slices()) {
        if (!s->isLabelVisible())
            continue;
        const QFontMetricsF fm(s->labelFont());
        largura = std::max(largura, fm.horizontalAdvance(s->label()));
        altura = std::max(altura, fm.height());
        braco = std::max(braco, s->labelArmLengthFactor());
    }
    // the gap between the slice and its arm, and the margins of the mark's text
    constexpr double Folga = 12;
    const double raioInteiro = std::min(area.width(), area.height()) / 2 * (1 + braco);
    double tamanho = TamanhoPizza;
    if (largura > 0)
        tamanho = std::min({tamanho,
                            (area.width() / 2 - largura - Folga) / raioInteiro,
                            (area.height() / 2 - altura - Folga) / raioInteiro});
    serie->setPieSize(std::max(tamanho, 0.1));
}

} // namespace

GraficosResumoVendas::GraficosResumoVendas(TF_Single_Form5 &janela,
                                           const AbasGrafico &abas,
                                           const char *campoRotulo)
    : m_abas(abas)
    , m_campoRotulo(QString::fromLatin1(campoRotulo))
{
    janela.setCaption(QStringLiteral("Resumo de Vendas por Linha e Produto"));
    janela.setWindowState(Qt::WindowMaximized);
    janela.resize(1000, 700);
    b_imprime = new erp::forms::SpeedButton(janela.ToolBar1,
                                            QStringLiteral("b_imprime"),
                                            QStringLiteral("&Imprime"),
                                            QString());
    erp::forms::MoveParaFimDaBarra(janela.B_Sair);

    PageControl1 = new QTabWidget(&janela);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    janela.Cliente->addWidget(PageControl1);
    for (size_t i = 0; i < abas.size(); ++i) {
        const QString n = QString::number(i + 1);
        PaginaGrafico &p = Paginas[i];
        p.TabSheet = new QWidget;
        p.TabSheet->setObjectName(QStringLiteral("TabSheet") + n);
        auto *layout = new QVBoxLayout(p.TabSheet);
        layout->setContentsMargins(0, 0, 0, 0);

        auto *chart = new QChart;
        chart->setTitle(QString::fromUtf8(abas[i].titulo));
        QFont fonte = chart->titleFont();
        fonte.setBold(true);
        fonte.setPointSize(12);
        chart->setTitleFont(fonte);
        chart->legend()->setAlignment(Qt::AlignRight);
        p.Series = new QPieSeries(chart);
        p.Series->setObjectName(QStringLiteral("Series") + n);
        chart->addSeries(p.Series);
        QObject::connect(chart, &QChart::plotAreaChanged, p.Series, [serie = p.Series] {
            AbreEspacoParaAsMarcas(serie);
        });

        p.DBChart = new QChartView(chart, p.TabSheet);
        p.DBChart->setObjectName(QStringLiteral("DBChart") + n);
        p.DBChart->setRenderHint(QPainter::Antialiasing);
        layout->addWidget(p.DBChart);
        PageControl1->addTab(p.TabSheet, QString::fromUtf8(abas[i].aba));
    }
}

QString GraficosResumoVendas::Marca(double valor, bool percentual)
{
    // Every mark of a chart with the same decimals, so the legend's figures line up.
    return percentual ? erp::formatFloat(QStringLiteral("##0.00 %"), valor)
                      : erp::formatFloat(QStringLiteral("#,##0.00"), valor);
}

void GraficosResumoVendas::Mostra(erp::db::Query &dados)
{
    PageControl1->setCurrentIndex(0);
    for (PaginaGrafico &p : Paginas)
        p.Series->clear();
    if (!dados.isActive())
        return;
    const int rotulo = dados.fieldByName(m_campoRotulo).index();
    for (size_t i = 0; i < m_abas.size(); ++i) {
        QPieSeries *serie = Paginas[i].Series;
        const int campo = dados.fieldByName(QString::fromLatin1(m_abas[i].campo)).index();
        // Slices are sized by magnitude, so a negative figure still shows as its own slice.
        double soma = 0;
        for (int r = 0; r < dados.recordCount(); ++r)
            soma += std::abs(dados.valueAt(r, campo).toDouble());
        for (int r = 0; r < dados.recordCount(); ++r) {
            const double valor = dados.valueAt(r, campo).toDouble();
            const double fatia = soma == 0 ? 0 : std::abs(valor) * 100 / soma;
            const QString marca = Marca(m_abas[i].percentual ? fatia : valor, m_abas[i].percentual);
            QPieSlice *s = serie->append(marca, std::abs(valor));
            // The mark of a thin slice would lie over its neighbours' marks: its figure is
            // read in the legend.
            s->setLabelVisible(fatia >= FatiaMinimaComMarca);
            s->setProperty("rotulo", dados.valueAt(r, rotulo).toString());
        }
        const QList<QLegendMarker *> marcadores = serie->chart()
                                                      ? serie->chart()->legend()->markers(serie)
                                                      : QList<QLegendMarker *>();
        const QList<QPieSlice *> fatias = serie->slices();
        for (int k = 0; k < marcadores.size() && k < fatias.size(); ++k) {
            marcadores[k]->setLabel(fatias[k]->property("rotulo").toString() + QStringLiteral("  ")
                                    + fatias[k]->label());
        }
        AbreEspacoParaAsMarcas(serie);
    }
}

void GraficosResumoVendas::ImprimeAbaAtiva(QPrinter &printer) const
{
    const QChartView *view = Paginas[static_cast<size_t>(std::max(0, PageControl1->currentIndex()))]
                                 .DBChart;
    QChart *chart = view->chart();
    // A chart that was never shown has no size of its own yet.
    if (chart->size().width() < 400)
        chart->resize(1000, 700);
    QPainter painter;
    if (!painter.begin(&printer))
        throw erp::Error(QStringLiteral("Não foi possível iniciar a impressão do gráfico."));
    view->scene()->render(&painter,
                          QRectF(painter.viewport()),
                          chart->geometry(),
                          Qt::KeepAspectRatio);
    painter.end();
}

void GraficosResumoVendas::ImprimeAbaAtiva() const
{
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setPageOrientation(QPageLayout::Landscape);
    ImprimeAbaAtiva(impressora);
}
