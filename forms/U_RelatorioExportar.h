#pragma once

#include "forms/C_Consult_Form5.h"

class QComboBox;
class QLineEdit;

namespace erp::db {
class Query;
} // namespace erp::db

namespace erp::report {
class Report;
} // namespace erp::report

/// Exports a report's records to a workbook or the report itself to a PDF file, to a path the
/// user gives. Made for one export by TF_Print_Form5::exportar_relatorio.
class TF_RelatorioExportar : public TF_Consult_Form5
{
    Q_OBJECT
public:
    explicit TF_RelatorioExportar(QObject *owner = nullptr);
    ~TF_RelatorioExportar() override;

    QComboBox *cxComboFormaExportar; // owned (child)
    QLineEdit *caminho;              // owned (child)
    erp::forms::SpeedButton *b_arquivo;

    erp::db::Query *Q_Registro = nullptr;       // not owned
    erp::report::Report *ppRelatorio = nullptr; // not owned; prints the records of Q_Registro
    int NumeroTotalColunas = 0;

    void FormCreate();
    void FormShow();
    /// Saves: a workbook of the records, or the report as "<path>.pdf".
    void B_LocalizaClick();
    /// Puts the file chosen in the save dialog into the path.
    void b_arquivoClick();
};

/// Exists while an export runs.
extern TF_RelatorioExportar *F_RelatorioExportar;
