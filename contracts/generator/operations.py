#!/usr/bin/env python3
"""Writes the registration and the proxy class of a SOAP interface from its operations file, which
servicecontract.py reads and checks against the data contract of datacontract.py.

The format is described in contracts/loads/model/README.md. Standard library only.

    operations.py cpp --types-header FILE --register-types FUNCTION --out DIR OPERATIONS MODEL...
"""

import argparse
import collections
import os
import sys

import datacontract
import servicecontract
from datacontract import ModelError, SERIALIZATION_ARRAYS


def load(operations_path, model_paths):
    """The checked interface of a stepped contract (the load service's) and its model."""
    model = datacontract.load(model_paths)
    interface = servicecontract.parse_operations(operations_path)
    servicecontract.check_interface(interface, model, servicecontract.Names(model))
    return interface, model


def tallies(interface):
    """The interface's figures, for comparison with the contract's own."""
    parameters = [p for o in interface.operations for p in o.parameters]
    registered = [p for p in parameters if p.registered]
    return dict(servicecontract.interface_tallies(interface), **{
        'parameters_by_kind': dict(collections.Counter(p.kind for p in parameters)),
        'nillable': sum(1 for p in registered if p.nillable),
        'parameter_informations': len(registered) + len(interface.operations),
        'results': dict(collections.Counter(o.result_name for o in interface.operations)),
        'without_parameters': [o.name for o in interface.operations if not o.parameters],
    })


# --- C++ -----------------------------------------------------------------------------------------

HEADER_NOTE = ('// Written by contracts/generator/operations.py from the interface\'s operations'
               ' model. Do not edit:\n// change the model.\n')
# Wrapper objects the runtime writes from a copy the call makes.
WRAPPERS = {'decimal': ('erp::soap::XSDecimal', 'decimalArgument'),
            'dateTime': ('erp::soap::XSDateTime', 'dateTimeArgument')}


def _array_type(array):
    """The C++ name of an array type: its alias in its namespace, or the vector itself."""
    import cppemit
    if array.namespace == SERIALIZATION_ARRAYS:
        return cppemit.array_cpp(array)
    return '::%s::%s' % (cppemit.cpp_namespace(array.namespace), array.xml)


def parameter_cpp(parameter):
    """How the proxy takes a parameter: borrowed; a nillable record, decimal or dateTime as a
    pointer and a nillable int or boolean as an optional, where null is sent as nil."""
    import cppemit
    kind = parameter.kind
    if kind in ('int', 'boolean'):
        cpp = 'std::int32_t' if kind == 'int' else 'bool'
        return 'std::optional<%s>' % cpp if parameter.nillable else cpp
    if kind == 'string':
        return 'const std::string &'
    if kind in WRAPPERS:
        return 'const %s %s' % (WRAPPERS[kind][0], '*' if parameter.nillable else '&')
    if kind == 'record':
        return 'const %s *' % cppemit.qualified(parameter.type)
    if kind == 'enum':
        return cppemit.qualified(parameter.type)
    if kind == 'array':
        return 'const %s &' % _array_type(parameter.type)
    if kind == 'stream':
        return 'const erp::soap::StreamBody &'
    raise cppemit.EmitError('%s:%d: a %s parameter has no C++ form here'
                            % (parameter.where.path, parameter.where.line, kind))


def _result_cpp(operation):
    import cppemit
    return 'std::unique_ptr<%s>' % cppemit.qualified(operation.result)


def _signature(operation, qualifier=''):
    arguments = ', '.join('%s%s%s' % (parameter_cpp(p), '' if parameter_cpp(p).endswith(('*', '&'))
                                       else ' ', p.name) for p in operation.parameters)
    return '%s %s%s(%s)' % (_result_cpp(operation), qualifier, operation.name, arguments)


def header(interface, types_header):
    name = interface.name
    indent = ' ' * len('    explicit %s(' % name)
    out = [HEADER_NOTE, '#pragma once', '',
           '#include "%s"' % types_header, '',
           '#include "common/Invokable.h"',
           '#include "soap/SoapClient.h"', '',
           '#include <cstdint>', '#include <memory>', '#include <optional>',
           '#include <string>', '',
           '/// The operations of %s, one method each, in declaration order. Arguments are' % name,
           '/// borrowed: a null record or decimal and an empty optional go out as nil elements.',
           '/// Each result is the operation\'s `Retorno` instance, owned by the caller; null when',
           '/// the service answered nil. The envelope\'s status and message come back as sent.',
           '/// Errors: `SoapFault`, `SoapTransportError`, `SoapMessageError`.',
           'class %s' % name, '{', 'public:',
           '    /// Endpoint, time-outs and credentials are the caller\'s: the contract fixes'
           ' none.',
           '    explicit %s(erp::soap::TransportSettings transport,' % name,
           indent + 'const erp::soap::InvokableRegistry &interfaces'
           ' = erp::soap::InvokableRegistry::instance(),',
           indent + 'const erp::soap::RemotableTypeRegistry &types'
           ' = erp::soap::RemotableTypeRegistry::instance());', '',
           '    /// The client the calls go through.',
           '    erp::soap::SoapClient &client() { return m_client; }', '']
    for operation in interface.operations:
        out.append('    %s;' % _signature(operation))
    out += ['', 'private:', '    erp::soap::SoapClient m_client;', '};', '',
            '/// The operations of %s with their parameters, in declaration order.' % name,
            'const erp::contracts::InterfaceDescription &%sInterface();' % name,
            '/// Registers %s and its operations, then every type of its contract. A second run'
            % name,
            '/// changes nothing.',
            'void Register%s(const erp::contracts::ServiceNamespaces &namespaces = {});' % name]
    return '\n'.join(out) + '\n'


def _argument(parameter):
    if parameter.kind in WRAPPERS:
        return 'in("%s", %sValue)' % (parameter.name, parameter.name)
    return 'in("%s", %s)' % (parameter.name, parameter.name)


def source(interface, name):
    import cppemit
    iface = interface.name
    indent = ' ' * len('%s::%s(' % (iface, iface))
    out = [HEADER_NOTE, '#include "%s.h"' % name, '']
    out += servicecontract._interface_table(interface, '%sInterface' % iface)
    out += ['',
            '%s::%s(erp::soap::TransportSettings transport,' % (iface, iface),
            indent + 'const erp::soap::InvokableRegistry &interfaces,',
            indent + 'const erp::soap::RemotableTypeRegistry &types)',
            '    : m_client(%s, std::move(transport), interfaces, types)'
            % cppemit.string_literal(iface),
            '{}']
    for operation in interface.operations:
        out += ['', _signature(operation, iface + '::'), '{']
        if operation.parameters:
            out.append('    using erp::soap::in;')
        for p in operation.parameters:
            if p.kind in WRAPPERS:
                source_expr = p.name if p.nillable else '&' + p.name
                out.append('    const auto %sValue = erp::contracts::%s(%s);'
                           % (p.name, WRAPPERS[p.kind][1], source_expr))
        out.append('    %s result;' % _result_cpp(operation))
        arguments = ', '.join(_argument(p) for p in operation.parameters)
        out.append('    m_client.invoke(%s, {%s}, erp::soap::result(result));'
                   % (cppemit.string_literal(operation.name), arguments))
        out += ['    return result;', '}']
    return '\n'.join(out) + '\n'


def registration(interface, name, register_types):
    iface = interface.name
    return '\n'.join([
        HEADER_NOTE, '#include "%s.h"' % name, '',
        'void Register%s(const erp::contracts::ServiceNamespaces &namespaces)' % iface, '{',
        '    // The interface and its operations come before their types.',
        '    erp::contracts::registerInterface(%sInterface(), namespaces);' % iface,
        '    %s(namespaces.types);' % register_types, '}']) + '\n'


def write(interface, types_header, register_types, folder):
    import cppemit
    for operation in interface.operations:
        for parameter in operation.parameters:
            # `result` holds the call's result in each method.
            if parameter.name in cppemit.CPP_KEYWORDS or parameter.name == 'result':
                raise cppemit.EmitError('%s:%d: parameter "%s" cannot be a C++ name'
                                        % (parameter.where.path, parameter.where.line,
                                           parameter.name))
    os.makedirs(folder, exist_ok=True)
    name = interface.name
    files = {name + '.h': header(interface, types_header),
             name + '.cpp': source(interface, name),
             name + 'Registration.cpp': registration(interface, name, register_types)}
    for file_name, text in files.items():
        cppemit._write_if_changed(os.path.join(folder, file_name), text)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    sub = parser.add_subparsers(dest='command', required=True)
    p_cpp = sub.add_parser('cpp', help='write the C++ sources')
    p_cpp.add_argument('--types-header', required=True, help='header of the contract\'s types')
    p_cpp.add_argument('--register-types', required=True,
                       help='the function that registers the contract\'s types')
    p_cpp.add_argument('--out', required=True, help='folder of the written files')
    p_cpp.add_argument('operations')
    p_cpp.add_argument('models', nargs='+')
    args = parser.parse_args(argv)
    try:
        interface, _ = load(args.operations, args.models)
    except ModelError as error:
        print(error, file=sys.stderr)
        return 1
    import cppemit
    try:
        write(interface, args.types_header, args.register_types, args.out)
    except cppemit.EmitError as error:
        print(error, file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
