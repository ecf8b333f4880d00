#!/usr/bin/env python3
"""Reads the operations and the registration order of a service unit that registers its types in
an order of its own (the NF-e, CT-e and MDF-e services), beside the data contract of
datacontract.py, and checks them: every type an operation names is declared, every parameter's
registration follows the rule of its type, and the order lists the closure of the operations'
types, each type once. Standard library only.

    servicecontract.py check [--tallies] --uses MODEL... --models MODEL... --unit OPERATIONS ORDER...
    servicecontract.py cpp --name NAME --include HEADER --parts N --out DIR --uses MODEL...
        --models MODEL... --unit OPERATIONS ORDER...

The formats are described in contracts/documents/model/README.md.
"""

import argparse
import collections
import json
import os
import sys

import datacontract
from datacontract import ModelError, Where

# Simple parameter types and whether the service may declare them nullable (registered nillable).
SIMPLE_PARAMETERS = ('int', 'string', 'boolean', 'decimal', 'dateTime')
MESSAGE = 'message'
ENVELOPES = 'DIZ.WebService'


class Parameter:
    def __init__(self, name, type_name, bracket, where):
        self.name = name
        self.type_name = type_name
        self.bracket = bracket          # None when not registered, else the list of settings
        self.where = where
        self.type = None                # the resolved declaration; None for a simple type

    @property
    def registered(self):
        return self.bracket is not None

    @property
    def nillable(self):
        return self.registered and 'nillable' in self.bracket

    @property
    def kind(self):
        return self.type_name if self.type is None else self.type.kind


class Operation:
    def __init__(self, name, result, where):
        self.name = name
        self.result_name = result
        self.result = None
        self.parameters = []
        self.where = where


class Interface:
    def __init__(self, name, path):
        self.name = name
        self.path = path
        self.operations = []


class OrderEntry:
    def __init__(self, what, name, where):
        self.what = what                # 'record', 'element', 'enum', 'array'
        self.name = name
        self.where = where
        self.type = None


class Order:
    def __init__(self, path):
        self.path = path
        self.procedures = []            # lists of OrderEntry


def _lines(path):
    with open(path, encoding='utf-8') as stream:
        text = stream.read()
    for number, raw in enumerate(text.split('\n'), start=1):
        line = raw.split('#', 1)[0].rstrip()
        if line.strip():
            yield Where(path, number), raw, line


def parse_operations(path):
    interface = None
    operation = None
    for where, raw, line in _lines(path):
        if raw[0] in ' \t':
            if operation is None:
                raise where.error('a parameter outside an operation')
            head, _, rest = line.partition('[')
            words = head.split()
            if len(words) != 2:
                raise where.error('a parameter reads "NAME TYPE [REGISTRATION]"')
            bracket = None
            if _:
                if not rest.endswith(']'):
                    raise where.error('an unclosed "["')
                bracket = [part.strip() for part in rest[:-1].split(',') if part.strip()]
            for other in operation.parameters:
                if other.name == words[0]:
                    raise where.error('parameter "%s" repeated' % words[0])
            operation.parameters.append(Parameter(words[0], words[1], bracket, where))
            continue
        words = line.split()
        if words[0] == 'interface':
            if interface is not None or len(words) != 2:
                raise where.error('one "interface NAME" line, first')
            interface = Interface(words[1], path)
        elif words[0] == 'operation':
            if interface is None:
                raise where.error('an operation before the interface line')
            if len(words) != 4 or words[2] != 'result':
                raise where.error('an operation reads "operation NAME result XMLNAME"')
            if any(op.name == words[1] for op in interface.operations):
                raise where.error('operation "%s" repeated' % words[1])
            operation = Operation(words[1], words[3], where)
            interface.operations.append(operation)
        else:
            raise where.error('unknown word "%s"' % words[0])
    if interface is None:
        raise ModelError(path, 1, 'no interface line')
    return interface


def parse_order(path):
    order = Order(path)
    for where, raw, line in _lines(path):
        words = line.split()
        if raw[0] not in ' \t':
            if words != ['procedure', str(len(order.procedures) + 1)]:
                raise where.error('expected "procedure %d"' % (len(order.procedures) + 1))
            order.procedures.append([])
            continue
        if not order.procedures:
            raise where.error('an entry before the first procedure')
        if len(words) != 2 or words[0] not in ('record', 'element', 'enum', 'array'):
            raise where.error('an entry reads "record|element|enum|array NAME"')
        order.procedures[-1].append(OrderEntry(words[0], words[1], where))
    return order


def _clr_prefix(namespace):
    """The namespace part of a qualified contract_name name (`Embarcador.Carga.ArrayOfMotorista`)."""
    for head in ('Dominio.ObjetosDeValor.', 'Dominio.'):
        if namespace.startswith(head):
            return namespace[len(head):]
    return namespace


class Names:
    """Finds a type by the name an operation or order list gives it: a record's or enumeration's
    contract_name name, an envelope's XML name, an array by its XML name when only one array bears it,
    else with its namespace in front, and `StreamBody`."""

    def __init__(self, model):
        self.by_name = collections.defaultdict(list)
        for decl in model.records + model.enums + model.streams:
            self.by_name[decl.contract_name].append(decl)
        for array in model.arrays:
            self.by_name[array.xml].append(array)
            self.by_name['%s.%s' % (_clr_prefix(array.namespace), array.xml)].append(array)

    def find(self, name, where):
        found = self.by_name.get(name, [])
        if not found:
            raise where.error('undefined type "%s"' % name)
        if len(found) > 1:
            raise where.error('"%s" names %d types: put its namespace in front' % (name,
                                                                                 len(found)))
        return found[0]


def _expected_bracket(parameter):
    """The registration the parameter's type calls for, for a registered parameter."""
    decl = parameter.type
    if decl is None:
        return ['nillable']
    if decl.kind == 'stream' or decl.kind == 'enum':
        return [decl.namespace]
    settings = [decl.namespace, 'nillable']
    if decl.kind == 'array':
        settings.append('items %s' % decl.element)
    return settings


def check_interface(interface, model, names):
    for operation in interface.operations:
        result = names.find(operation.result_name, operation.where)
        if result.kind != 'record' or result.namespace != ENVELOPES:
            raise operation.where.error('the result "%s" is no envelope of %s'
                                        % (operation.result_name, ENVELOPES))
        operation.result = result
        for parameter in operation.parameters:
            where = parameter.where
            if parameter.type_name in SIMPLE_PARAMETERS:
                if parameter.type_name == 'string' and not parameter.registered:
                    raise where.error('a string parameter is always registered')
            else:
                parameter.type = names.find(parameter.type_name, where)
                if not parameter.registered:
                    raise where.error('a %s parameter is always registered' % parameter.kind)
            if parameter.registered and parameter.bracket != _expected_bracket(parameter):
                raise where.error('parameter "%s" is registered [%s]; its type calls for [%s]'
                                  % (parameter.name, ', '.join(parameter.bracket),
                                     ', '.join(_expected_bracket(parameter))))


def _children(decl):
    if decl.kind == 'record':
        return [f.type for f in decl.fields if f.type is not None]
    if decl.kind == 'array':
        return [decl.item_type] if decl.item_type is not None else []
    return []


def closure(interface):
    """Every type that the interface's messages carry, in the order first met."""
    seen = {}
    pending = []
    for operation in interface.operations:
        pending += [p.type for p in operation.parameters if p.type is not None]
        pending.append(operation.result)
    while pending:
        decl = pending.pop(0)
        if id(decl) in seen:
            continue
        seen[id(decl)] = decl
        pending += _children(decl)
    return list(seen.values())


def check_order(order, interface, names):
    """Resolves the order list and checks it against the interface's closure: each type once at
    its first registration, a record's element class after its record class and once."""
    types = {}
    elements = {}
    for entries in order.procedures:
        for entry in entries:
            decl = names.find(entry.name, entry.where)
            kind = 'array' if decl.kind == 'stream' else decl.kind
            wanted = 'record' if entry.what == 'element' else entry.what
            if kind != wanted:
                raise entry.where.error('"%s" is a %s, not a %s' % (entry.name, decl.kind, wanted))
            entry.type = decl
            if entry.what == 'element':
                if id(decl) not in types:
                    raise entry.where.error('the element class of "%s" before its record class'
                                            % entry.name)
                if id(decl) in elements:
                    raise entry.where.error('the element class of "%s" twice' % entry.name)
                elements[id(decl)] = entry
            else:
                if id(decl) in types:
                    raise entry.where.error('"%s" registered twice' % entry.name)
                types[id(decl)] = decl
    wanted = {id(d): d for d in closure(interface)}
    missing = [d.contract_name for k, d in wanted.items() if k not in types]
    extra = [d.contract_name for k, d in types.items() if k not in wanted]
    if missing or extra:
        raise ModelError(order.path, 1, 'the order differs from what %s carries: missing %s; '
                         'not carried %s' % (interface.name, ', '.join(sorted(missing)) or '-',
                                             ', '.join(sorted(extra)) or '-'))


def registration_calls(order):
    """The registry calls of the order, procedure by procedure: (what, decl, field) as in
    datacontract.registration_steps. A record's item names follow its record class and its
    element class follows them unless the order places it elsewhere."""
    placed = {id(e.type) for entries in order.procedures for e in entries if e.what == 'element'}
    procedures = []
    for entries in order.procedures:
        calls = []
        for entry in entries:
            decl = entry.type
            if entry.what == 'record':
                calls.append(('record', decl, None))
                calls += [('item', decl, f) for f in decl.fields if f.kind == 'array']
                if id(decl) not in placed:
                    calls.append(('element', decl, None))
            elif entry.what == 'element':
                calls.append(('element', decl, None))
            else:
                calls.append((decl.kind if decl.kind != 'stream' else 'array', decl, None))
        procedures.append(calls)
    return procedures


def interface_tallies(interface):
    parameters = [p for op in interface.operations for p in op.parameters]
    registered = [p for p in parameters if p.registered]
    return {
        'operations': len(interface.operations),
        'parameters': len(parameters),
        'registered': len(registered),
        'registered_by_kind': dict(collections.Counter(p.kind for p in registered)),
        'unregistered_by_kind': dict(collections.Counter(p.kind for p in parameters
                                                         if not p.registered)),
        # The interface, its SOAP action and its invoke options; then per operation its method
        # information, its registered parameters and its result.
        'registrations': 3 + 2 * len(interface.operations) + len(registered),
    }


def order_tallies(order):
    def count(calls):
        c = collections.Counter(what for what, _, _ in calls)
        return {
            'types': c['record'] + c['enum'] + c['array'],
            'registrations': len(calls),
            'records': c['record'],
            'elements': c['element'],
            'enums': c['enum'],
            'arrays': c['array'],
            'items': c['item'],
        }
    procedures = registration_calls(order)
    return {
        'procedures': [count(calls) for calls in procedures],
        'total': count([call for calls in procedures for call in calls]),
        # Element classes that do not directly follow their record class and its item names.
        'later_elements': _later_elements(procedures),
    }


def _later_elements(procedures):
    calls = [call for calls in procedures for call in calls]
    later = 0
    for k, (what, decl, _) in enumerate(calls):
        if what != 'element':
            continue
        j = k - 1
        while calls[j][0] == 'item' and calls[j][1] is decl:
            j -= 1
        later += not (calls[j][0] == 'record' and calls[j][1] is decl)
    return later


def model_tallies(model, paths):
    """The figures of the types declared in `paths`, as a contract's tables give them: records
    apart from envelope instances, their elements by flags, enumerations with their literals,
    arrays."""
    paths = set(paths)
    own = [d for d in model.types() if d.where.path in paths]
    records = [d for d in own if d.kind == 'record' and d.namespace != ENVELOPES]
    fields = [f for r in records for f in r.fields]
    enums = [d for d in own if d.kind == 'enum']
    return {
        'records': len(records),
        'elements': len(fields),
        'optional_nillable': sum(1 for f in fields if f.optional and f.nillable),
        'optional': sum(1 for f in fields if f.optional and not f.nillable),
        'enums': len(enums),
        'literals': sum(len(e.literals) for e in enums),
        'arrays': sum(1 for d in own if d.kind == 'array'),
        'envelopes': sum(1 for d in own if d.kind == 'record' and d.namespace == ENVELOPES),
    }


class Unit:
    def __init__(self, interface, order):
        self.interface = interface
        self.order = order


def load(models, uses, units):
    """The checked model and, per (operations file, order file), its unit."""
    model = datacontract.load_with(models, uses)
    names = Names(model)
    loaded = []
    for operations_path, order_path in units:
        interface = parse_operations(operations_path)
        check_interface(interface, model, names)
        order = parse_order(order_path)
        check_order(order, interface, names)
        loaded.append(Unit(interface, order))
    return model, loaded


class OwnTypes(datacontract.Model):
    """The types a contract declares itself, for the C++ writer; the used ones come from the
    other contract's header."""

    def __init__(self, model):
        super().__init__()
        self.namespaces = list(dict.fromkeys(d.namespace for d in model.types() if not d.used))
        self.records = [d for d in model.records if not d.used]
        self.enums = [d for d in model.enums if not d.used]
        self.arrays = [d for d in model.arrays if not d.used]


def _registration_table(unit, function):
    import cppemit
    lit = cppemit.string_literal
    out = ['std::span<const TypeRegistration> %s()' % function, '{',
           '    using namespace erp::contracts;',
           '    using Role = TypeRegistration::Role;',
           '    static const TypeRegistration table[] = {']

    def entry(step, role, cpp_type, namespace, internal, external, apply, field='', text=''):
        namespace = '' if namespace == datacontract.SERIALIZATION_ARRAYS else namespace
        out.append('        {%d, Role::%s, typeid(%s), %s, %s, %s, %s, %s, &%s<%s>},'
                   % (step, role, cpp_type, lit(namespace), lit(internal), lit(external),
                      lit(field), lit(text), apply, cpp_type))

    for step, calls in enumerate(registration_calls(unit.order), start=1):
        out.append('        // procedure %d' % step)
        for what, decl, field in calls:
            if what == 'record':
                entry(step, 'Record', cppemit.qualified(decl), decl.namespace, decl.contract_name,
                      decl.xml, 'applyXSClass')
            elif what == 'element':
                cls = '::%s::%s' % (cppemit.cpp_namespace(decl.namespace),
                                    cppemit.element_class(decl))
                entry(step, 'Element', cls, decl.namespace, cppemit.element_class(decl),
                      decl.xml, 'applyXSClass')
            elif what == 'item':
                entry(step, 'ItemName', cppemit.qualified(decl), decl.namespace, decl.contract_name, '',
                      'applyItemName', field=field.name,
                      text='[ArrayItemName="%s"]' % field.type.element)
            elif decl.kind == 'stream':
                entry(step, 'Array', 'erp::soap::StreamBody', decl.namespace, decl.xml, '',
                      'applyXSInfo')
            elif what == 'array':
                entry(step, 'Array', cppemit.array_cpp(decl), decl.namespace, decl.xml, '',
                      'applyXSInfo')
            else:
                entry(step, 'Enumeration', cppemit.qualified(decl), decl.namespace, decl.xml, '',
                      'applyXSInfo')
    out += ['    };', '    return table;', '}']
    return out


PARAMETER_KINDS = {'int': 'Int', 'string': 'String', 'boolean': 'Boolean', 'decimal': 'Decimal',
                   'dateTime': 'DateTime', 'record': 'Record', 'array': 'Array',
                   'enum': 'Enumeration', 'stream': 'Stream'}


def _interface_table(interface, function):
    import cppemit
    lit = cppemit.string_literal
    out = ['const erp::contracts::InterfaceDescription &%s()' % function, '{',
           '    using namespace erp::contracts;',
           '    using Kind = OperationParameter::Kind;']
    for k, operation in enumerate(interface.operations):
        if not operation.parameters:
            continue
        out.append('    static const OperationParameter p%d[] = {' % k)
        for p in operation.parameters:
            decl = p.type
            namespace = '' if decl is None else decl.namespace
            namespace = '' if namespace == datacontract.SERIALIZATION_ARRAYS else namespace
            out.append('        {%s, Kind::%s, %s, %s, %s, %s, %s},'
                       % (lit(p.name), PARAMETER_KINDS[p.kind],
                          lit(p.type_name), 'true' if p.registered else 'false', lit(namespace),
                          lit(decl.element if p.kind == 'array' else ''),
                          'erp::soap::IS_NLBL' if p.nillable else '0'))
        out.append('    };')
    out.append('    static const Operation operations[] = {')
    for k, operation in enumerate(interface.operations):
        out.append('        {%s, %s, %s},' % (lit(operation.name), lit(operation.result_name),
                                               'p%d' % k if operation.parameters else '{}'))
    out += ['    };',
            '    static const InterfaceDescription description{%s, operations};'
            % lit(interface.name),
            '    return description;', '}']
    return out


def write_cpp(model, units, name, include, parts, folder):
    """The header of the contract's own types with one registration table per unit, the record
    definitions in `parts` sources, the tables' source, and per unit its interface's registration
    and proxy class."""
    import cppemit
    own = OwnTypes(model)
    cppemit._check_names(own)
    text = cppemit.header(own, name, 'unused', 'unused')
    text = text[:text.index('/// Every registration of the contract')]
    text = text.replace('#include "common/DataContract.h"\n',
                        '#include "common/DataContract.h"\n#include "%s"\n' % include, 1)
    tail = []
    for unit in units:
        name_ = unit.interface.name
        tail.append('/// The type registrations of %s, procedure by procedure (`step`).' % name_)
        tail.append('std::span<const erp::contracts::TypeRegistration> %sTypeRegistrations();'
                    % name_)
        tail.append('/// Makes those registrations in the process\'s registry.')
        tail.append('void Register%sTypes(const erp::contracts::NamespaceUris &uris = {});' % name_)
    os.makedirs(folder, exist_ok=True)
    cppemit._write_if_changed(os.path.join(folder, name + '.h'), text + '\n'.join(tail) + '\n')
    source = [cppemit.HEADER_NOTE, '#include "%s.h"' % name, '',
              'using erp::contracts::TypeRegistration;']
    for unit in units:
        source.append('')
        name_ = unit.interface.name
        source += _registration_table(unit, '%sTypeRegistrations' % name_)
        source += ['', 'void Register%sTypes(const erp::contracts::NamespaceUris &uris)' % name_,
                   '{', '    erp::contracts::registerTypes(%sTypeRegistrations(), uris);' % name_,
                   '}']
    cppemit._write_if_changed(os.path.join(folder, name + 'Registration.cpp'),
                              '\n'.join(source) + '\n')
    # Each interface's registration and proxy class, as the load service's.
    import operations
    for unit in units:
        operations.write(unit.interface, name + '.h', 'Register%sTypes' % unit.interface.name,
                         folder)
    chunks = [[] for _ in range(parts)]
    for k, record in enumerate(own.records):
        chunks[k * parts // len(own.records)].append(record)
    for k, chunk in enumerate(chunks, start=1):
        cppemit._write_if_changed(os.path.join(folder, '%s%d.cpp' % (name, k)),
                                  cppemit.records_source(own, name, chunk))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    sub = parser.add_subparsers(dest='command', required=True)
    p_check = sub.add_parser('check', help='check the operations and orders')
    p_check.add_argument('--tallies', action='store_true', help='print the figures as JSON')
    p_check.add_argument('--uses', nargs='+', default=[], help='the shared types\' model files')
    p_check.add_argument('--models', nargs='+', required=True, help='the model files')
    p_check.add_argument('--unit', nargs=2, action='append', default=[],
                         metavar=('OPERATIONS', 'ORDER'))
    p_cpp = sub.add_parser('cpp', help='write the C++ sources')
    p_cpp.add_argument('--name', required=True, help='base name of the written files')
    p_cpp.add_argument('--include', required=True, help='the header of the used types')
    p_cpp.add_argument('--parts', type=int, default=1, help='number of record sources')
    p_cpp.add_argument('--out', required=True, help='folder of the written files')
    p_cpp.add_argument('--uses', nargs='+', default=[])
    p_cpp.add_argument('--models', nargs='+', required=True)
    p_cpp.add_argument('--unit', nargs=2, action='append', default=[],
                       metavar=('OPERATIONS', 'ORDER'))
    args = parser.parse_args(argv)
    try:
        model, units = load(args.models, args.uses, args.unit)
    except ModelError as error:
        print(error, file=sys.stderr)
        return 1
    if args.command == 'cpp':
        import cppemit
        try:
            write_cpp(model, units, args.name, args.include, args.parts, args.out)
        except cppemit.EmitError as error:
            print(error, file=sys.stderr)
            return 1
        return 0
    if args.tallies:
        figures = {u.interface.name: dict(interface_tallies(u.interface),
                                          order=order_tallies(u.order)) for u in units}
        json.dump(figures, sys.stdout, indent=1, sort_keys=True)
        print()
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
