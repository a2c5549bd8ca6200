// The tedious client (Node.js) against the endpoint.
//
// Usage: node clients.js CASE PORT (the sa password in TDS_TEST_PASSWORD; TDS_TEST_ENCRYPT=1
// asks for TLS throughout, trusting the endpoint's own certificate). Exits 0 when every check
// of the case holds; prints what it saw either way. tedious comes from the folder
// tedious/ beside this file (npm ci there; see tools/install-deps.sh).
'use strict';

const path = require('path');
const { Connection, Request, TYPES } = require(path.join(__dirname, 'tedious', 'node_modules', 'tedious'));

const [testCase, portText] = process.argv.slice(2);
const port = Number(portText);
const password = process.env.TDS_TEST_PASSWORD;

function check(condition, what) {
  console.log((condition ? 'ok   ' : 'FAIL ') + what);
  if (!condition) {
    process.exit(1);
  }
}

function connect(options = {}) {
  const connection = new Connection({
    server: '127.0.0.1',
    authentication: { type: 'default', options: { userName: 'sa', password: options.password ?? password } },
    options: {
      port,
      database: 'acct',
      encrypt: process.env.TDS_TEST_ENCRYPT === '1',
      trustServerCertificate: true,
      connectTimeout: 10000,
      requestTimeout: options.requestTimeout ?? 30000,
      cancelTimeout: 10000,
    },
  });
  return new Promise((resolve, reject) => {
    connection.connect((err) => (err ? reject(err) : resolve(connection)));
  });
}

function close(connection) {
  return new Promise((resolve) => {
    connection.on('end', resolve);
    connection.close();
  });
}

// Runs a request and answers { error, rows (arrays of values), infos }. Batch: a SQL batch;
// otherwise sp_executesql with the parameters [name, type, value, options].
function run(connection, sql, { batch = false, parameters = [], started } = {}) {
  return new Promise((resolve) => {
    const rows = [];
    const infos = [];
    const request = new Request(sql, (error) => resolve({ error, rows, infos }));
    for (const [name, type, value, options] of parameters) {
      request.addParameter(name, type, value, options);
    }
    request.on('row', (columns) => rows.push(columns.map((c) => c.value)));
    request.on('infoMessage', (m) => infos.push(m.message));
    if (batch) {
      connection.execSqlBatch(request);
    } else {
      connection.execSql(request);
    }
    if (started) {
      started(request);
    }
  });
}

// beginTransaction, commitTransaction and rollbackTransaction as promises.
function transaction(connection, what) {
  return new Promise((resolve, reject) => {
    connection[what + 'Transaction']((err) => (err ? reject(err) : resolve()));
  });
}

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

async function countWhere(condition) {
  const connection = await connect();
  const r = await run(connection, 'select count(*) from kemu where ' + condition);
  await close(connection);
  return r.rows[0][0];
}

const cases = {
  async login() {
    let message = '';
    try {
      await close(await connect({ password: 'wrong' }));
    } catch (e) {
      message = e.message;
    }
    check(message === "Login failed for user 'sa'.", 'tedious refuses a wrong password: ' + message);
    const connection = await connect();
    const r = await run(connection, "select db_name(), code, amount from kemu where code = '1001'", {
      batch: true,
    });
    check(!r.error && same(r.rows, [['acct', '1001', 12.5]]), 'tedious queries the account set: ' + JSON.stringify(r.rows));
    await close(connection);
  },

  async chinese() {
    const connection = await connect();
    let r = await run(connection, "select name, wide from kemu where code = '1001'", { batch: true });
    check(same(r.rows, [['库存现金', '現金𠀀']]), 'tedious reads Chinese text: ' + JSON.stringify(r.rows));
    r = await run(connection, "insert into kemu (code, name, wide, amount) values ('tdn1', '银行存款', N'銀行𠀀', 3)", {
      batch: true,
    });
    check(!r.error, 'tedious writes Chinese text: ' + r.error);
    r = await run(connection, 'select name, wide from kemu where code = @code', {
      parameters: [['code', TYPES.VarChar, 'tdn1']],
    });
    check(same(r.rows, [['银行存款', '銀行𠀀']]), 'tedious reads back what it wrote: ' + JSON.stringify(r.rows));
    await run(connection, "delete from kemu where code = 'tdn1'", { batch: true });
    await close(connection);
  },

  async params() {
    const connection = await connect();
    await transaction(connection, 'begin');
    const moment = new Date(Date.UTC(2024, 4, 6, 13, 14, 15, 500));
    let r = await run(connection, 'insert into kemu (code, name, wide, amount) values (@code, @name, @wide, @amount)', {
      parameters: [
        ['code', TYPES.NVarChar, 'tdp1'],
        ['name', TYPES.VarChar, '应付账款'],
        ['wide', TYPES.NVarChar, '應付𠀀'],
        ['amount', TYPES.Decimal, 1234.5, { precision: 18, scale: 2 }],
      ],
    });
    check(!r.error, 'tedious inserts through parameters: ' + r.error);
    r = await run(connection, 'select name, wide, amount from kemu where code = @code and amount > @least', {
      parameters: [
        ['code', TYPES.NVarChar, 'tdp1'],
        ['least', TYPES.Int, 1000],
      ],
    });
    check(same(r.rows, [['应付账款', '應付𠀀', 1234.5]]), 'tedious reads Chinese text and a decimal back: ' + JSON.stringify(r.rows));
    r = await run(connection, 'select @i, @f, @b, @d, @dt, @missing, @none', {
      parameters: [
        ['i', TYPES.Int, -42],
        ['f', TYPES.Float, 2.75],
        ['b', TYPES.Bit, true],
        ['d', TYPES.Date, new Date(Date.UTC(2024, 1, 29))],
        ['dt', TYPES.DateTime, moment],
        ['missing', TYPES.Int, null],
        ['none', TYPES.NVarChar, null],
      ],
    });
    const got = r.rows[0] || [];
    check(
      !r.error &&
        same(got.slice(0, 3), [-42, 2.75, true]) &&
        got[3] instanceof Date &&
        got[3].toISOString() === '2024-02-29T00:00:00.000Z' &&
        got[4] instanceof Date &&
        got[4].getTime() === moment.getTime() &&
        got[5] === null &&
        got[6] === null,
      'tedious sends int, float, bit, date, datetime and NULL parameters: ' + (r.error || JSON.stringify(got)),
    );
    await transaction(connection, 'rollback');
    r = await run(connection, "select count(*) from kemu where code = 'tdp1'");
    check(r.rows[0][0] === 0, 'tedious rolls the inserts back');
    await close(connection);
  },

  async transactions() {
    const connection = await connect();
    await transaction(connection, 'begin');
    let r = await run(connection, "insert into kemu (code, name) values ('tdt1', '撤销'); select @@trancount", {
      batch: true,
    });
    check(same(r.rows, [[1]]), 'tedious holds a transaction open: ' + JSON.stringify(r.rows));
    await transaction(connection, 'rollback');
    check((await countWhere("code = 'tdt1'")) === 0, 'tedious rolls back');
    await transaction(connection, 'begin');
    await run(connection, "insert into kemu (code, name) values ('tdt1', '提交')", { batch: true });
    await transaction(connection, 'commit');
    check((await countWhere("code = 'tdt1'")) === 1, 'tedious commits');
    r = await run(connection, "select @@trancount; delete from kemu where code = 'tdt1'", { batch: true });
    check(same(r.rows, [[0]]), 'tedious leaves no transaction open: ' + JSON.stringify(r.rows));
    await close(connection);
  },

  async error() {
    const connection = await connect();
    // A duplicate key ends its statement, not the batch: the count after it still runs.
    const r = await run(connection, "insert into kemu (code) values ('1001'); select count(*) from kemu where code = '1001'", {
      batch: true,
    });
    check(r.error && r.error.number === 2627, 'tedious reports the error: ' + (r.error && r.error.message));
    check(same(r.rows, [[1]]), 'tedious reads the result set after the error: ' + JSON.stringify(r.rows));
    const after = await run(connection, 'select count(*) from kemu where code = @code', {
      parameters: [['code', TYPES.VarChar, '1001']],
    });
    check(!after.error && same(after.rows, [[1]]), 'tedious goes on after the error');
    await close(connection);
  },

  async cancel() {
    // Ten digits crossed twelve times: hours of counting.
    const longQuery = 'select count(*) from digits a' + ' bcdefghijkl'.split('').slice(1).map((n) => ' cross join digits ' + n).join('');
    const connection = await connect({ requestTimeout: 1000 });
    let r = await run(connection, longQuery, { batch: true });
    check(r.error && /^Timeout: Request failed to complete/.test(r.error.message), 'tedious stops a long query on its timeout: ' + (r.error && r.error.message));
    r = await run(connection, "select count(*) from kemu where code = '1001'", { batch: true });
    check(!r.error && same(r.rows, [[1]]), 'tedious goes on after the timeout: ' + (r.error || JSON.stringify(r.rows)));
    r = await run(connection, longQuery, { started: (request) => setTimeout(() => connection.cancel(request), 300) });
    check(r.error && r.error.code === 'ECANCEL', 'tedious cancels a long query: ' + (r.error && r.error.message));
    r = await run(connection, 'select count(*) from kemu where code = @code', {
      parameters: [['code', TYPES.NVarChar, '1001']],
    });
    check(!r.error && same(r.rows, [[1]]), 'tedious goes on after the cancel: ' + (r.error || JSON.stringify(r.rows)));
    await close(connection);
  },

  async many() {
    const clients = 20;
    const one = async (i) => {
      try {
        const connection = await connect();
        const r = await run(connection, 'select code from kemu where code = @code', {
          parameters: [['code', TYPES.NVarChar, '1001']],
        });
        await close(connection);
        return same(r.rows, [['1001']]);
      } catch (e) {
        console.log('client', i, e.message);
        return false;
      }
    };
    const results = await Promise.all(Array.from({ length: clients }, (_, i) => one(i)));
    check(results.every((ok) => ok), `tedious serves ${clients} clients at once`);
  },
};

(cases[testCase] || (async () => check(false, 'known case ' + testCase)))()
  .then(() => process.exit(0))
  .catch((e) => {
    console.log('FAIL', testCase, e && (e.stack || e.message || e));
    process.exit(1);
  });
