#!/bin/bash
# Builds the four shipped database backups from their T-SQL sources.
#
#   build-mdk.sh QMXSQL OUT_DIR WORK_DIR    run the scripts through the SQL shell in a
#                                           throw-away instance and back each database up
#                                           to OUT_DIR/<name>.mdk
#   build-mdk.sh --emit DIR                 only write the assembled scripts, one per
#                                           database, e.g. to run them on a SQL Server
#
# The sample account set is seeded with the sections of the wizard's own script library,
# so what the sample holds is what a new account set gets.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
SQL="$HERE/sql"
LIBRARY="$HERE/../scripts/NewAccSet.sql"
DATABASES=(QMXSMAccList QMXSMPack QMXSMTemp QMXSM_Sample)

# The text between two marker lines of the library, with its placeholders filled in.
section() {
    local start="--$1" end="--$2"
    awk -v s="$start" -v e="$end" '{ sub(/\r$/, "") } $0 == e { f = 0 } f { print } $0 == s { f = 1 }' "$LIBRARY" |
        sed -e 's/##Lev2/3/Ig' -e 's/##Lev3/3/Ig' -e 's/##SubKind/2/Ig'
    echo "GO"
}

# Rows load in one transaction: far fewer disk flushes than one per statement.
rows() {
    printf 'begin transaction\nGO\n'
    cat "$@"
    printf 'commit transaction\nGO\n'
}

# For a real server the databases get a code page 936 collation: on a server whose default
# is another, every Chinese varchar value would become "?". The embedded engine compares
# text as a CI collation does and takes no COLLATE clause.
COLLATION=""

open_database() {
    printf 'create database [%s]%s\nGO\nuse [%s]\nGO\n' "$1" "$COLLATION" "$1"
    cat "$SQL/types.sql"
}

account_set_schema() {
    cat "$SQL/preset_tables.sql" "$SQL/accset_tables.sql"
    rows "$SQL/accset_rows.sql" "$SQL/cashflow_items.sql"
}

assemble() {
    case "$1" in
    QMXSMAccList)
        open_database QMXSMAccList
        cat "$SQL/acclist.sql"
        ;;
    QMXSMPack)
        open_database QMXSMPack
        cat "$SQL/preset_tables.sql" "$SQL/pack_tables.sql"
        rows "$SQL/pack_charts.sql" "$SQL/pack_reports.sql" "$SQL/pack_presets.sql"
        ;;
    QMXSMTemp)
        open_database QMXSMTemp
        account_set_schema
        # The wizard restores this backup moving the log file by this logical name.
        printf 'use master\nGO\nalter database [QMXSMTemp] modify file (name=[QMXSMTemp_log], NewName=[QMXSMTemp_Log])\nGO\n'
        ;;
    QMXSM_Sample)
        open_database QMXSM_Sample
        account_set_schema
        # These read the template, which the engine cannot reach inside a transaction.
        cat "$SQL/sample_setup.sql"
        # The wizard's seeding order: privileges, layouts, bill types, then the chart.
        section Priv_A Priv_B
        section BillForm_A BillForm_B
        section BillType_A BillType_B
        section SubjectA SubjectB
        section GdSubGp2006_A GdSubGp2006_B
        section Dict_A Dict_B
        section ReportC ReportD
        rows "$SQL/sample_data.sql"
        ;;
    esac
}

if [[ "${1:-}" == "--emit" ]]; then
    out="${2:?directory}"
    COLLATION=" collate Chinese_PRC_CI_AS"
    mkdir -p "$out"
    n=1
    for db in "${DATABASES[@]}"; do
        assemble "$db" >"$out/$n-$db.sql"
        n=$((n + 1))
    done
    exit 0
fi

QMXSQL="${1:?qmxsql}"
OUT_DIR="${2:?output directory}"
WORK="${3:?work directory}"

rm -rf "$WORK"
mkdir -p "$WORK/scripts" "$OUT_DIR"
DATA="$WORK/data"
# A throw-away instance: its password lives only as long as this build step and is handed
# to the shell through its environment, not its command line.
SQLCMDPASSWORD="b$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
export SQLCMDPASSWORD
"$QMXSQL" --data "$DATA" --init >/dev/null

for db in "${DATABASES[@]}"; do
    script="$WORK/scripts/$db.sql"
    assemble "$db" >"$script"
    if ! "$QMXSQL" --data "$DATA" -d master -i "$script" >"$WORK/$db.log" 2>&1; then
        echo "build-mdk: $db failed, see $WORK/$db.log" >&2
        cat "$WORK/$db.log" >&2
        exit 1
    fi
done

# Written under a temporary name and renamed, so a failed build leaves no half file.
for db in "${DATABASES[@]}"; do
    rm -f "$OUT_DIR/$db.mdk.part"
    "$QMXSQL" --data "$DATA" -d master \
        -Q "backup database [$db] to disk = '$OUT_DIR/$db.mdk.part'" >/dev/null
    mv -f "$OUT_DIR/$db.mdk.part" "$OUT_DIR/$db.mdk"
done
rm -rf "$WORK"
