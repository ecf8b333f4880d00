#pragma once

#include "forms/C_Form5.h"

#include <QString>

#include <memory>

class QFrame;

namespace erp::db {
class Query;
} // namespace erp::db
namespace erp::report {
class Document;
class Report;
} // namespace erp::report
namespace erp::ui {
class Grid;
} // namespace erp::ui

/// The accounting inconsistencies the database recorded for the session's failed posting, with
/// their count and a print-out. Created by the error window for one error and freed after it.
class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QObject *owner = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    QFrame *ToolButton1;                // owned (child)
    erp::forms::SpeedButton *B_Imprime; // owned (child)
    erp::db::Query *Q_Inconsistencia;   // owned (child)
    erp::ui::Grid *cxGrid1;             // owned (child)
    /// The print-out over the list's rows (A4 portrait).
    std::unique_ptr<erp::report::Report> Relatorio;

    /// Company name and period printed in the report's header.
    QString sEmpresaContabil;
    QString sPeriodoContabil;

    void FormCreate();
    void FormShow();
    /// Prints the list on the printer chosen in the print dialog (no preview).
    void B_ImprimeClick();
    /// Puts the company and the period into the report's header.
    void RelatorioBeforePrint();

    /// The print-out laid out over the rows of `Q_Inconsistencia`.
    erp::report::Document Documento();

private:
    void CriaRelatorio();
};

/// Exists only while the error window handles one posting error.
extern TF_ProcessarContabilizacaoInconsistencia *F_ProcessarContabilizacaoInconsistencia;
