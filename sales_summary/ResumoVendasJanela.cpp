#include "ResumoVendasJanela.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>

PainelFiltros::PainelFiltros(QFrame *painel)
    : m_painel(painel)
    , m_grade(new QGridLayout(painel))
{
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
