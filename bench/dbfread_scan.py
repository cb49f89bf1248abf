#!/usr/bin/python3
"""Times the scan of bench/dbf_bench.cpp (three fields of every record) with Python's
dbfread, for a side-by-side figure. Run dbf_bench first; it leaves the table in its
run's folder, $TMPDIR/inv_dbf_bench.<hex>/parts.dbf, and prints the path (without
TABLE the newest such folder is taken).

    /usr/bin/python3 bench/dbfread_scan.py [TABLE] [--limit N]
"""
import glob
import os
import sys
import time

import dbfread


def main():
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    limit = None
    if '--limit' in sys.argv:
        limit = int(sys.argv[sys.argv.index('--limit') + 1])
        args = [a for a in args if a != str(limit)]
    if args:
        path = args[0]
    else:
        runs = glob.glob(os.path.join(os.environ.get('TMPDIR') or '/tmp', 'inv_dbf_bench.*',
                                      'parts.dbf'))
        if not runs:
            sys.exit('no table: run dbf_bench first')
        path = max(runs, key=os.path.getmtime)
    table = dbfread.DBF(path, encoding='cp1252', load=False)
    start = time.perf_counter()
    count = 0
    text_bytes = 0
    total = 0
    dated = 0
    for record in table:
        text_bytes += len(record['PARTNO'])
        total += record['QTY'] or 0
        dated += 1 if record['DUE'] else 0
        count += 1
        if limit is not None and count >= limit:
            break
    seconds = time.perf_counter() - start
    size = count * table.header.recordlen
    print('dbfread: %d records (%.1f MB) in %.2f s: %.0f records/s, %.1f MB/s'
          % (count, size / 1e6, seconds, count / seconds, size / 1e6 / seconds))


if __name__ == '__main__':
    main()
