#pragma once

#include "core/Value.h"
#include "forms/C_DetailGrid5.h"

#include <QString>

class QLineEdit;
class QToolButton;

namespace erp::db {
class Query;
} // namespace erp::db

namespace erp::ui {
class Grid;
} // namespace erp::ui

/// What the box and pallet selection dialogs share: the search over the free stock of the item's
/// product, the check-box column and marking every row the grid shows. The selection lives in the
/// cache alone; only the reservations the dialog inserts reach the database.
class TF_DigitacaoPedidoDetalheReserva : public TF_DetailGrid5
{
    Q_OBJECT
public:
    QToolButton *B_Pesquisa;
    QLineEdit *Word_Search;
    erp::ui::Grid *DBGrid1;
    QToolButton *b_SelecionarTodos;
    QToolButton *b_DesmarcarTodos;
    erp::db::Query *Q_Selecao;
    /// The selection's design text, taken at creation.
    QString SQL_Original;

    /// Opens the selection of the product's free stock (the item's SEQUENCIAL_PRODUTO).
    void AbreSelecao(const erp::Value &SequencialProduto);
    void B_PesquisaClick();
    void MarcaTodos(int Valor);
    void b_SelecionarTodosClick() { MarcaTodos(1); }
    void b_DesmarcarTodosClick() { MarcaTodos(0); }
    /// Enter does not move to the next control.
    void FormKeyPress(QChar &) {}

protected:
    struct Coluna
    {
        const char *campo;
        const char *titulo;
    };
    TF_DigitacaoPedidoDetalheReserva(QObject *owner,
                                     const QString &nome,
                                     const QString &titulo,
                                     const QString &textoPesquisa,
                                     const QString &sql,
                                     const QString &campoPesquisa,
                                     const QString &chave,
                                     const QString &ordem,
                                     std::initializer_list<Coluna> colunas);
    bool eventFilter(QObject *watched, QEvent *event) override;

    /// The rows marked, in the grid's order (row numbers of Q_Selecao).
    QList<int> marcados() const;

private:
    QString m_campoPesquisa;
    QString m_chave;
    QString m_ordem;
    erp::Value m_produto;
};
