/*
 * Builds a small window for form tests: one query on `produto` feeds a three-column grid, and a
 * memo and a line edit follow it in the same layout. The constructor does all the work, so the
 * controls exist as soon as the object does. The query gets its text here but is not opened.
 */
#pragma once

#include "db/Query.h"
#include "forms/C_EntryGrid5.h"
#include "ui/Grid.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace erp::test {

// A browse window as the module's lists are: a grid named for printing over `MainTable`.
class TF_Toy : public TF_EntryGrid5
{
public:
    explicit TF_Toy(QObject *owner = nullptr)
        : TF_EntryGrid5(owner)
    {
        setName(QStringLiteral("F_Toy"));
        setCaption(QStringLiteral("Produtos"));
        setKeyPreview(true);
        MainTable->setSql({QStringLiteral("SELECT id, nome, valor FROM produto")});
        Grade = new erp::ui::Grid(this);
        Grade->setObjectName(QStringLiteral("Grade"));
        Grade->setDataSet(MainTable);
        Grade->addColumn(QStringLiteral("ID"), QStringLiteral("Código"));
        Grade->addColumn(QStringLiteral("NOME"), QStringLiteral("Nome"));
        Grade->addColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"));
        Cliente->addWidget(Grade);
        Memo = new QPlainTextEdit(this);
        Cliente->addWidget(Memo);
        Edit = new QLineEdit(this);
        Cliente->addWidget(Edit);
        // Set last, once `Grade` has its data set and columns.
        Grid = Grade;
    }

    erp::ui::Grid *Grade;
    QPlainTextEdit *Memo;
    QLineEdit *Edit;
};

} // namespace erp::test
