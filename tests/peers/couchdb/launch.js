'use strict';
// CouchDB-compatible test server: pouchdb-server's express-pouchdb in memory, with these
// behaviours made as CouchDB documents them:
//   - a document GET/HEAD answers the ETag as the quoted revision ("\"1-abc\"");
//   - the built-in "_sum" reduce adds objects member by member (numbers and arrays as before);
//   - a "+" in a request path reads as a blank;
//   - a database creation by a non-admin is refused with 401 (not left unanswered).
//
// Usage: node --unhandled-rejections=warn launch.js --host H --port P [--dir D]
// config.json and log.txt live in D (default: the working folder). Prints
// "listening on http://H:P/" once the port is bound; exits with status 3 when the bind fails.

const path = require('path');

function parseArguments(argv) {
  const options = { host: '127.0.0.1', port: 5984, dir: process.cwd() };
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i];
    const value = argv[i + 1];
    if (value === undefined) throw new Error('missing value for ' + name);
    if (name === '--host') options.host = value;
    else if (name === '--port') options.port = Number(value);
    else if (name === '--dir') options.dir = path.resolve(value);
    else throw new Error('unknown option ' + name);
  }
  if (!Number.isInteger(options.port) || options.port < 0 || options.port > 65535) {
    throw new Error('bad port');
  }
  return options;
}

// ---------------------------------------------------------------------------------------------
// "_sum" as CouchDB computes it. pouchdb-mapreduce keeps its built-in reducers private, so the
// reducer factory it hands to pouchdb-abstract-mapreduce is wrapped before pouchdb-mapreduce
// is loaded.

function moduleBeside(request, neighbour) {
  return require.resolve(request, { paths: [path.dirname(require.resolve(neighbour))] });
}

function makeBuiltInError() {
  const { BuiltInError } = require(moduleBeside('pouchdb-mapreduce-utils', 'pouchdb-mapreduce'));
  return new BuiltInError('builtin _sum function requires map values to be numbers, number ' +
    'arrays, or objects (not mixed with other values) whose members are such values');
}

function isPlainObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function isNumberArray(value) {
  return Array.isArray(value) && value.every((item) => typeof item === 'number');
}

// Numbers and number arrays mix: a number adds to the first element of an array.
function addNumbersOrArrays(left, right) {
  if (typeof left === 'number' && typeof right === 'number') return left + right;
  const a = typeof left === 'number' ? [left] : left;
  const b = typeof right === 'number' ? [right] : right;
  const length = Math.max(a.length, b.length);
  const result = [];
  for (let i = 0; i < length; i++) result.push((a[i] || 0) + (b[i] || 0));
  return result;
}

function addObjects(left, right) {
  const result = Object.assign({}, left);
  for (const key of Object.keys(right)) {
    result[key] = key in result ? addSumValues(result[key], right[key]) : checkedSumValue(right[key]);
  }
  return result;
}

function checkedSumValue(value) {
  if (typeof value === 'number' || isNumberArray(value)) return value;
  if (isPlainObject(value)) return addObjects({}, value);
  throw makeBuiltInError();
}

function addSumValues(left, right) {
  const leftObject = isPlainObject(left);
  if (leftObject !== isPlainObject(right)) throw makeBuiltInError();
  if (leftObject) return addObjects(left, right);
  return addNumbersOrArrays(checkedSumValue(left), checkedSumValue(right));
}

function couchSum(keys, values) {
  if (values.length === 0) return 0;
  return values.slice(1).reduce(addSumValues, checkedSumValue(values[0]));
}

function installCouchSum() {
  const abstractPath = moduleBeside('pouchdb-abstract-mapreduce', 'pouchdb-mapreduce');
  const original = require(abstractPath);
  const createAbstractMapReduce = original.default || original;
  const wrapped = function (localDocName, mapper, reducer, ddocValidator) {
    const couchReducer = (reduceFun) =>
      /^_sum/.test(String(reduceFun)) ? couchSum : reducer(reduceFun);
    return createAbstractMapReduce(localDocName, mapper, couchReducer, ddocValidator);
  };
  require.cache[abstractPath].exports = wrapped;
}

// ---------------------------------------------------------------------------------------------
// Middleware in front of express-pouchdb.

function plusAsBlank(url) {
  const queryStart = url.indexOf('?');
  const pathPart = queryStart < 0 ? url : url.slice(0, queryStart);
  return pathPart.replace(/\+/g, '%20') + (queryStart < 0 ? '' : url.slice(queryStart));
}

// CouchDB reads "+" in a path as a blank; the query is left alone (it is already read so).
// express-pouchdb's virtual-host step rebuilds req.url from req.originalUrl: change both.
function plusAsBlankInPath(req, res, next) {
  req.url = plusAsBlank(req.url);
  req.originalUrl = plusAsBlank(req.originalUrl);
  next();
}

// express-pouchdb never answers a non-admin's database creation when an admin exists (its
// refusal is lost in an unhandled rejection); CouchDB answers 401. The server's own /_session
// tells whether the caller is an admin.
function databaseCreationNeedsAdmin(listenAddress) {
  return async function (req, res, next) {
    const parts = req.path.split('/').filter((part) => part.length > 0);
    if (req.method !== 'PUT' || parts.length !== 1) return next();
    try {
      const reply = await fetch('http://' + listenAddress() + '/_session', {
        headers: { authorization: req.headers.authorization || '', cookie: req.headers.cookie || '' },
      });
      const session = await reply.json();
      const roles = (session.userCtx && session.userCtx.roles) || [];
      if (reply.status === 200 && !roles.includes('_admin')) {
        res.status(401).type('application/json');
        return res.send(JSON.stringify({ error: 'unauthorized', reason: 'You are not a server admin.' }));
      }
    } catch (error) {
      // Let express-pouchdb answer as it does.
    }
    next();
  };
}

// "/db/doc", "/db/_design/x", "/db/_local/x"; not "/db/_all_docs" and the like.
function isDocumentPath(urlPath) {
  const parts = urlPath.split('/').filter((part) => part.length > 0);
  if (parts.length < 2 || parts[0].startsWith('_')) return false;
  const second = decodeURIComponent(parts[1]);
  if (!second.startsWith('_')) return parts.length === 2;
  return (second === '_design' || second === '_local') && parts.length === 3;
}

function revisionOf(body) {
  try {
    const doc = JSON.parse(Buffer.isBuffer(body) ? body.toString('utf8') : String(body));
    return isPlainObject(doc) && typeof doc._rev === 'string' ? doc._rev : null;
  } catch (e) {
    return null;
  }
}

// express would answer an ETag hashed from the body; CouchDB answers the quoted revision.
function revisionAsETag(req, res, next) {
  if ((req.method !== 'GET' && req.method !== 'HEAD') || !isDocumentPath(req.path)) return next();
  const send = res.send;
  res.send = function (body) {
    if (res.statusCode === 200 && body !== undefined && !res.get('ETag')) {
      const rev = revisionOf(body);
      if (rev) res.set('ETag', '"' + rev + '"');
    }
    return send.apply(this, arguments);
  };
  next();
}

// ---------------------------------------------------------------------------------------------

function makePouchDB() {
  const PouchDB = require('pouchdb-core')
    .plugin(require('pouchdb-adapter-http'))
    .plugin(require('pouchdb-replication'))
    .plugin(require('pouchdb-mapreduce'))
    .plugin(require('pouchdb-adapter-memory'));
  return PouchDB;
}

// A test binary killed by a time-out must not leave its server behind.
function exitWithParent() {
  const parent = process.ppid;
  setInterval(() => {
    if (process.ppid !== parent) process.exit(0);
  }, 1000).unref();
}

function main() {
  const options = parseArguments(process.argv.slice(2));
  process.chdir(options.dir);
  installCouchSum();

  const express = require('express');
  const app = express();
  const pouchApp = require('express-pouchdb')({
    configPath: path.join(options.dir, 'config.json'),
    logPath: path.join(options.dir, 'log.txt'),
  });
  const PouchDB = makePouchDB();
  pouchApp.setPouchDB(PouchDB.defaults({ prefix: options.dir + path.sep, adapter: 'memory' }));

  let server = null;
  const listenAddress = () => options.host + ':' + server.address().port;
  app.use(plusAsBlankInPath);
  app.use(revisionAsETag);
  app.use(databaseCreationNeedsAdmin(listenAddress));
  app.use(pouchApp);

  server = app.listen(options.port, options.host, () => {
    const address = server.address();
    process.stdout.write('listening on http://' + options.host + ':' + address.port + '/\n');
  });
  server.on('error', (error) => {
    process.stderr.write('cannot listen on ' + options.host + ':' + options.port + ': ' + error.message + '\n');
    process.exit(3);
  });
  // Everything lives in memory: nothing to flush, and open keep-alive connections must not
  // hold the process.
  process.on('SIGTERM', () => process.exit(0));
  process.on('SIGINT', () => process.exit(0));
  exitWithParent();
}

main();
