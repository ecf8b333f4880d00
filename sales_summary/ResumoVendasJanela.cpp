/*
 * Builds two pieces of the drill-down windows: a header of captioned filter values and the summary
 * grid. PainelFiltros derives the next free cell from a count of the pairs placed so far, so the
 * order of the calls is the order on the screen. CriaGradeResumo adds the given columns first,
 * then colours and totals them by field name.
 */
#include "ResumoVendasJanela.h"

#include "ui/Grid.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>

PainelFiltros::PainelFiltros(QFrame *painel)
    : m_painel(painel)
    , m_grade(new QGridLayout(painel))
{
    // Columns 1 and 3 hold the values and share the spare width; the captions in columns 0 and 2
    // stay narrow.
    m_grade->setColumnStretch(1, 1);
    m_grade->setColumnStretch(3, 1);
}

QLabel *PainelFiltros::Filtro(const QString &titulo, const QString &nome)
{
    auto *valor = new QLabel(m_painel);
    valor->setObjectName(nome);
    Adiciona(titulo, valor);
    return valor;
}

void PainelFiltros::Adiciona(const QString &titulo, QWidget *widget)
{
    // The third pair finds m_quantos at 2 and gets row 1, columns 0 and 1; the fourth gets row 1,
    // columns 2 and 3.
    const int linha = m_quantos / 2;
    const int coluna = (m_quantos % 2) * 2;
    ++m_quantos;
    auto *legenda = new QLabel(titulo, m_painel);
    QFont negrito = legenda->font();
    negrito.setBold(true);
    legenda->setFont(negrito);
    m_grade->addWidget(legenda, linha, coluna);
    m_grade->addWidget(widget, linha, coluna + 1);
}

erp::ui::Grid *CriaGradeResumo(QWidget *painel,
                               const QString &nome,
                               std::span<const ColunaResumo> colunas,
                               std::initializer_list<const char *> azuis)
{
    auto *grade = new erp::ui::Grid(painel, erp::ui::Grid::Kind::BandedTableView);
    grade->setObjectName(nome);
    grade->setReadOnly(true);
    grade->addBand(QString());
    grade->setBandHeadersVisible(false);
    grade->setFooterVisible(true);
    // The grid is added through the panel's layout, so the panel must already have one.
    painel->layout()->addWidget(grade);
    for (const ColunaResumo &c : colunas) {
        const QString campo = QString::fromLatin1(c.campo);
        erp::ui::GridColumn *coluna = grade->addColumn(campo,
                                                       QString::fromUtf8(c.titulo),
                                                       c.largura,
                                                       nome + QStringLiteral("DBBandedTableView1")
                                                           + campo);
        coluna->setBand(0);
        coluna->setHeaderAlignment(Qt::AlignCenter);
    }
    const QColor azul(169, 225, 235);
    const QColor amarelo(255, 255, 234);
    for (const char *campo : azuis)
        grade->columnByField(QString::fromLatin1(campo))->setBackground(azul);
    // These two fields and the four footer fields below are looked up whatever the caller passed,
    // so `colunas` has to hold all six.
    for (const char *campo : {"PRECO_MEDIO", "PRAZO_MEDIO"})
        grade->columnByField(QString::fromLatin1(campo))->setBackground(amarelo);
    for (const char *campo : {"QUANTIDADE", "PESO"})
        grade->columnByField(QString::fromLatin1(campo))
            ->setFooterSummary(erp::ui::SummaryKind::Sum, QStringLiteral("##,###,##0.0"));
    for (const char *campo : {"VALOR", "VALORVENDA"})
        grade->columnByField(QString::fromLatin1(campo))
            ->setFooterSummary(erp::ui::SummaryKind::Sum, QStringLiteral("##,###,##0.00"));
    return grade;
}
