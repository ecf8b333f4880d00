#pragma once

#include "core/Value.h"
#include "forms/C_Filter.h"

#include <utility>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QScrollBar;
class QToolButton;

namespace erp::db {
class Query;
} // namespace erp::db

/// The criteria filter dialog: the user lists criteria rows (connector, field, operator, one or
/// two values) and the dialog narrows a browse window's main query by them. Values travel as
/// parameters, read by the field's type; field names come only from the query's own fields.
class TF_FiltroGlobal2 : public TFilter
{
    Q_OBJECT
public:
    explicit TF_FiltroGlobal2(QObject *owner = nullptr);

    QFrame *Panel2;             // owned (child)
    QWidget *DBNavigator1;      // owned (child): insert and delete buttons
    QToolButton *nbInsert;      // owned (child)
    QToolButton *nbDelete;      // owned (child)
    QFrame *DBCtrlGrid1;        // owned (child): 8 rows of 29 pixels over `Q_Criterio`
    QComboBox *DBComboBox3;     // CONECTOR
    QComboBox *DBComboBox1;     // CAMPO
    QComboBox *DBComboBox2;     // OPERADOR
    QLineEdit *DBEdit1;         // VALOR1
    QLineEdit *DBEdit2;         // VALOR2
    erp::db::Query *Q_Criterio; // owned (child)
    erp::db::Query *QryTeste;   // owned (child)

    /// The main query's bound parameters, by name, kept while the dialog runs.
    std::vector<std::pair<QString, erp::Value>> ParametersValues;
    /// The name of the main query's first field: the field of a new criteria row.
    QString CampoDefault;
    /// True when the main query was re-opened with the criteria.
    bool OK = false;

    /// Runs the dialog for a query; on OK re-opens it with the criteria applied.
    void Filtro(erp::db::Query &MainTable);

    void B_OK1Click();
    void B_Cancela1Click();
    /// A new criteria row: connector "E", operator "IGUAL", the default field.
    void Q_CriterioAfterInsert();
    /// "NULO" clears both values; any operator but "ENTRE" clears the second.
    void DBComboBox2Change();
    /// The first value is read-only for "NULO".
    void DBEdit1Click();
    /// The second value is editable only for "ENTRE".
    void DBEdit2Click();

    /// The SQL operator of an operator of the list; empty when unknown.
    static QString OperadorSQL(const QString &operador);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void atualizaGrade();
    void posicionaEditores();
    void gravaCampo(const QString &campo, const QString &texto);
    QString operadorAtual() const;

    static constexpr int kLinhas = 8;
    QWidget *m_linhas = nullptr;       // owned (child)
    QFrame *m_painel[kLinhas] = {};    // owned (children)
    QLabel *m_celula[kLinhas][5] = {}; // owned (children)
    QWidget *m_editores = nullptr;     // owned (child)
    QScrollBar *m_rolagem = nullptr;   // owned (child)
    int m_topo = 0;
    int m_linhaEditores = -1;
    bool m_atualizando = false;
};
