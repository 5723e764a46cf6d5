#!/usr/bin/env perl
# Writes the C++ source of an application's registration routine from its database definition.
#
#   dbdToRegistration.pl [-I dir]... -o out.cpp routineName topDir file.dbd...
#
# The definition files are read in the order given, following their include statements along the
# -I path (first match wins), and every table lists what the definition declares in that order:
# record types; device supports grouped by record type, in record-type order; drivers; link
# types; registrars, then the registration of each declared function; variables. Each name is
# taken once, at its first declaration. A record type declared without fields (a declaration for
# device support built elsewhere) registers nothing, as with EPICS base's generator. EPICS base's
# own expansion orders registrars and variables by hash, which is why this reads the sources
# itself.

use strict;
use warnings;
use File::Basename qw(basename);
use Getopt::Long qw(:config no_ignore_case bundling);

my @includePath;
my $outFile;
GetOptions('I=s' => \@includePath, 'o=s' => \$outFile, 'D' => sub {})
    or die "usage: $0 [-I dir]... -o out.cpp routineName topDir file.dbd...\n";
my ($routine, $top, @dbdFiles) = @ARGV;
die "usage: $0 [-I dir]... -o out.cpp routineName topDir file.dbd...\n"
    unless defined $outFile && defined $top && @dbdFiles;

my (@recordTypes, %devicesOf, @drivers, @links, @registrars, @functions, @variables, %seen);
my %hasFields;      # record type => 1 once a body with fields has been read for it
parseFile($_, '') for @dbdFiles;

for my $type (keys %devicesOf) {
    die "$0: device support for undeclared record type '$type'\n"
        unless grep { $_ eq $type } @recordTypes;
}
my @devices = map { @{ $devicesOf{$_} || [] } } @recordTypes;
@recordTypes = grep { $hasFields{$_} } @recordTypes;

open my $out, '>', "$outFile.tmp" or die "$0: can't write $outFile.tmp: $!\n";
print $out generate();
close $out or die "$0: writing $outFile.tmp: $!\n";
rename "$outFile.tmp", $outFile or die "$0: can't rename to $outFile: $!\n";
exit 0;

sub findFile {
    my ($name, $from) = @_;
    return $name if $name =~ m{^/} && -f $name;
    for my $dir (@includePath, '.') {
        return "$dir/$name" if -f "$dir/$name";
    }
    die "$0: can't find '$name'" . ($from ? " included from $from" : '') . "\n";
}

sub once {
    my ($kind, $name) = @_;
    return 0 if $seen{$kind}{$name}++;
    return 1;
}

# Reads one definition file. Only top-level statements matter here: bodies in braces (record
# fields, menu choices, breakpoint tables) are skipped, and so is C code on '%' lines.
sub parseFile {
    my ($name, $from) = @_;
    my $path = findFile($name, $from);
    open my $in, '<', $path or die "$0: can't read $path: $!\n";
    my $text = do { local $/; <$in> };
    close $in;
    $text =~ s/^[ \t]*%.*$//mg;
    my $depth = 0;
    my $where = basename($path);
    my $recordType;     # the record type whose body is being read, if any
    while ($text =~ m{\G(?:\s+|#[^\n]*|"(?:[^"\\]|\\.)*"|\{|\}|([A-Za-z_]\w*)\s*(\((?:[^()"]|"(?:[^"\\]|\\.)*")*\)|"(?:[^"\\]|\\.)*")?|.)}gcs) {
        my ($token, $keyword, $args) = ($&, $1, $2);
        if ($token eq '{') { $depth++; next; }
        if ($token eq '}') { $recordType = undef if --$depth == 0; next; }
        next unless defined $keyword;
        if ($depth == 1 && defined $recordType && $keyword eq 'field') {
            $hasFields{$recordType} = 1;
            next;
        }
        next unless $depth == 0;
        $recordType = undef;
        statement($keyword, defined $args ? $args : '', $where);
        $recordType = (arguments($args))[0] if $keyword eq 'recordtype' && defined $args;
    }
    die "$0: unbalanced braces in $path\n" if $depth != 0;
}

sub arguments {
    my ($args) = @_;
    $args =~ s/^\(|\)$//g;
    my @list = map { s/^\s+|\s+$//g; s/^"(.*)"$/$1/s; $_ } split /,/, $args;
    return @list;
}

sub statement {
    my ($keyword, $args, $where) = @_;
    my @a = arguments($args);
    if ($keyword eq 'include') {
        parseFile($a[0], $where);
    } elsif ($keyword eq 'recordtype') {
        push @recordTypes, $a[0] if once('recordtype', $a[0]);
    } elsif ($keyword eq 'device') {
        push @{ $devicesOf{$a[0]} }, $a[2] if once('device', $a[2]);
    } elsif ($keyword eq 'driver') {
        push @drivers, $a[0] if once('driver', $a[0]);
    } elsif ($keyword eq 'registrar') {
        push @registrars, $a[0] if once('registrar', $a[0]);
    } elsif ($keyword eq 'variable') {
        my $type = $a[1] || 'int';
        die "$0: variable $a[0] in $where has type '$type'; only int and double are supported\n"
            unless $type eq 'int' || $type eq 'double';
        push @variables, [$a[0], $type] if once('variable', $a[0]);
    } elsif ($keyword eq 'link') {
        # link(name, interface): the registry knows a link type by its interface
        push @links, $a[1] if defined $a[1] && once('link', $a[1]);
    } elsif ($keyword eq 'function') {
        push @functions, $a[0] if once('function', $a[0]);
    }
    # menu, breaktable and the bodies' keywords register nothing
}

sub list {
    my ($indent, @items) = @_;
    return join(",\n", map { "$indent$_" } @items);
}

sub externs {
    my ($type, $prefix, @names) = @_;
    return join('', map { "epicsShareExtern $type$prefix$_;\n" } @names);
}

sub generate {
    my $nRecordTypes = @recordTypes;
    my $nDevices = @devices;
    my $nDrivers = @drivers;
    my $nLinks = @links;
    # A declared function is registered by the registrar its support exports for it
    my @registrations = (@registrars, map { "register_func_$_" } @functions);
    my $code = <<"END";
/* Generated by dbdToRegistration.pl from the application's database definition. Do not edit. */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef USE_TYPED_RSET
#  define USE_TYPED_RSET
#endif
#include "iocsh.h"
#include "dbBase.h"
#include "dbStaticLib.h"
#include "registryCommon.h"
#include "recSup.h"
#include "devSup.h"
#include "drvSup.h"
/* epicsShareExtern comes from shareLib.h, which base's other headers stopped including in 7.0.6.
 * Where it has no include guard, every inclusion redefines the macros from
 * epicsExportSharedSymbols and the last one counts: so it is included last, with that macro
 * undefined (nothing before it includes epicsExport.h), and the tables below are declared as
 * imported from the libraries that define them. */
#include "shareLib.h"

extern "C" {

typedef int (*rso_func)(dbRecordType *pdbRecordType);
typedef void (*reg_func)(void);

END
    $code .= externs('typed_rset *', 'pvar_rset_', map { "${_}RSET" } @recordTypes);
    $code .= externs('rso_func ', 'pvar_func_', map { "${_}RecordSizeOffset" } @recordTypes);
    $code .= externs('dset *', 'pvar_dset_', @devices);
    $code .= externs('drvet *', 'pvar_drvet_', @drivers);
    $code .= externs('jlif *', 'pvar_jlif_', @links);
    $code .= externs('reg_func ', 'pvar_func_', @registrations);
    $code .= externs("$_->[1] * const ", "pvar_$_->[1]_", $_->[0]) for @variables;
    $code .= "\nstatic const char * const recordTypeNames[$nRecordTypes] = {\n"
        . list('    ', map { "\"$_\"" } @recordTypes) . "\n};\n";
    $code .= "\nstatic const recordTypeLocation rtl[$nRecordTypes] = {\n"
        . list('    ', map { "{(struct typed_rset *)pvar_rset_${_}RSET, pvar_func_${_}RecordSizeOffset}" } @recordTypes)
        . "\n};\n";
    if ($nDevices) {
        $code .= "\nstatic const char * const deviceSupportNames[$nDevices] = {\n"
            . list('    ', map { "\"$_\"" } @devices) . "\n};\n";
        $code .= "\nstatic const dset * const devsl[$nDevices] = {\n"
            . list('    ', map { "pvar_dset_$_" } @devices) . "\n};\n";
    }
    if ($nDrivers) {
        $code .= "\nstatic const char *driverSupportNames[$nDrivers] = {\n"
            . list('    ', map { "\"$_\"" } @drivers) . "\n};\n";
        $code .= "\nstatic struct drvet *drvsl[$nDrivers] = {\n"
            . list('    ', map { "pvar_drvet_$_" } @drivers) . "\n};\n";
    }
    if ($nLinks) {
        $code .= "\nstatic struct jlif *jlifsl[$nLinks] = {\n"
            . list('    ', map { "pvar_jlif_$_" } @links) . "\n};\n";
    }
    my %argType = (int => 'iocshArgInt', double => 'iocshArgDouble');
    $code .= "\nstatic struct iocshVarDef vardefs[] = {\n"
        . join('', map { "    {\"$_->[0]\", $argType{$_->[1]}, pvar_$_->[1]_$_->[0]},\n" } @variables)
        . "    {NULL, iocshArgInt, NULL}\n};\n";
    (my $topLiteral = $top) =~ s/(["\\])/\\$1/g;
    $code .= <<"END";

/* The directory the application was built in. */
static const char builtTop[] = "$topLiteral";

int $routine(DBBASE *pbase)
{
    const char *envTop = getenv("TOP");

    if (envTop && strcmp(envTop, builtTop) != 0)
        printf("Warning: IOC is booting with TOP = \\"%s\\"\\n"
               "          but was built with TOP = \\"%s\\"\\n", envTop, builtTop);

    if (!pbase) {
        printf("pdbbase is NULL; you must load a DBD file first.\\n");
        return -1;
    }

    registerRecordTypes(pbase, $nRecordTypes, recordTypeNames, rtl);
END
    $code .= "    registerDevices(pbase, $nDevices, deviceSupportNames, devsl);\n" if $nDevices;
    $code .= "    registerDrivers(pbase, $nDrivers, driverSupportNames, drvsl);\n" if $nDrivers;
    $code .= "    registerJLinks(pbase, $nLinks, jlifsl);\n" if $nLinks;
    $code .= join('', map { "    pvar_func_$_();\n" } @registrations);
    $code .= <<"END";
    iocshRegisterVariable(vardefs);
    return 0;
}

} /* extern "C" */
END
    return $code;
}
