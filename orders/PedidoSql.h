#pragma once

#include <QStringList>

// The statements of the order list: the order query with its markers, its update statements, the
// item rows of the listed orders and the companion datasets. Every text carries the list's program
// tag.

/// A statement's text as the lines of a dataset's SQL, without leading and trailing blank lines.
QStringList LinhasSql(const QString &texto);

/// The order query: the region and sales-team branches (each with the markers
/// "/*FILTRO_DATA*/", "/*FILTRO_PEDIDO*/" and "/*FILTRO_ROMANEIO*/" on lines of their own), the
/// status columns, and the outer select with "/*FILTRO*/" and "/*FILTRO_SITUACAO*/".
QStringList TextoPedidos();

/// The select of the status columns over the order query's two branches, up to its closing
/// ") P". For the print-outs (`impressao`) the branches take every company and the container
/// orders, end with the one marker "/*FILTRO*/", and carry the print-outs' descriptions ("code -
/// name"), the customer's phone and address with number, the company's CNPJ and the order's
/// observations joined.
QString TextoSituacoesPedidos(bool impressao);

/// The statements that write the order header back.
QStringList TextoAlteraPedido();
QStringList TextoInserePedido();
QStringList TextoExcluiPedido();

/// The item rows of the listed orders; a null `SEQUENCIAL_PEDIDO` takes every order the "/*FILTRO*/"
/// marker lets through, a key only that order's items.
QStringList TextoItensPedido();

QStringList TextoParametros();
QStringList TextoEmpresas();
QStringList TextoVerificaPermissao();
QStringList TextoFuncionario();
QStringList TextoObservacoes();
QStringList TextoAlteraObservacoes();
