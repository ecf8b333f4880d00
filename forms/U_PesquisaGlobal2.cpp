/*
 * Sets up a variant of the shared search dialog: the constructor gives the base its operator list
 * and button caption, then changes the base's settings, and Open forwards to AbreSelecao with an
 * empty order field.
 */
#include "U_PesquisaGlobal2.h"

#include <QToolButton>

TF_PesquisaGlobal2 *F_PesquisaGlobal2 = nullptr;

// DefaultOperator counts in this list: 1 is OpContendo, 4 the first of OpComparacoes.
TF_PesquisaGlobal2::TF_PesquisaGlobal2(QObject *owner)
    : TPesquisaGlobalBusca(owner,
                           QStringList{PesquisaSql::OpContendo,
                                       PesquisaSql::OpIniciado,
                                       PesquisaSql::OpFinalizado}
                               + PesquisaSql::OpComparacoes,
                           QStringLiteral("&Pesquisar"))
{
    setName(QStringLiteral("F_PesquisaGlobal2"));
    m_ocultaRowid = false;
    m_botaoSegueTexto = false;
    m_fechaComUmaLinha = false;
    B_Localiza->setEnabled(true);
}

erp::Value TF_PesquisaGlobal2::Open(
    const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style)
{
    return AbreSelecao(SQL, ResultField, DefaultField, DefaultOperator, Style, QString());
}
