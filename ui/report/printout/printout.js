// The printing page: lays a job report or a sheet report out page by page at the printing
// window's size, and shows the pages one at a time (only the shown one in the document)
// while the host prints each of them.
//
// The page and the host (the PDF producer) take turns:
//   page InitialLoad        -> host commits setLanguage, PDFSetTemplate, PDFSetWindowHeight,
//                              PDFSetWindowWidth, PDFSetMargin
//   page EngineIsReady      -> host commits LoadCurrentJob, PDFSetIndexDoc, PDFSetReport,
//                              then the event PDF_Start
//   page PrintIsReady {pages}  -> host event PDF_SetPage n
//   page PagePDFReady {number} -> host prints page n, then PDF_SetPage n + 1 ...
//
// Usage: startPrintout(containerElement, '#/mvreport-printout/4') — the number after the
// route is the measurement of a sheet report, 0 for a job report.

import { el } from './elements.js';
import { paginate } from './layout.js';
import { reportModel } from './reportdata.js';
import { buildSections } from './sections.js';
import { direction, formatDateTime, formatNumber, locale, setLanguage, t } from './texts.js';

const LOGO_ADDRESS = 'http://resources/company_logo';

/** The measurement number of a printing route ("…/mvreport-printout/4" gives 4); 0 when none. */
export function sheetNumberOf(route) {
  const match = /mvreport-printout\/(\d+)/.exec(String(route ?? ''));
  return match ? Number(match[1]) : 0;
}

function hostOf() {
  return (window.chrome && window.chrome.webview) || null;
}

function call(operation, argument) {
  const host = hostOf();
  if (!host) return;
  const args = argument === undefined ? [] : [typeof argument === 'string' ? argument : JSON.stringify(argument)];
  host.postMessage({ _function: operation, _args: args });
}

// Layout is forced by reading it; animation frames are not used because a hidden page gets
// about one a second.
const settled = (element) => {
  element?.getBoundingClientRect();
  return new Promise((resolve) => setTimeout(resolve, 0));
};

function imageSettled(image) {
  if (!image || image.complete) return Promise.resolve();
  return new Promise((resolve) => {
    image.addEventListener('load', resolve, { once: true });
    image.addEventListener('error', resolve, { once: true });
  });
}

class Printout {
  constructor(container, sheetNumber) {
    this.container = container;
    this.sheetNumber = sheetNumber;
    this.template = {};
    this.width = 794;
    this.height = 1122;
    this.margin = 0;
    this.record = {};
    this.index = {};
    this.report = {};
    this.pages = [];
    this.logo = null;
  }

  start() {
    const host = hostOf();
    if (!host) {
      this.container.replaceChildren(el('p', {}, 'The printing page runs inside the report program.'));
      return;
    }
    host.addEventListener('message', (event) => this.receive(event.data));
    call('InitialLoad');
  }

  receive(data) {
    const message = typeof data === 'string' ? JSON.parse(data) : data;
    if (!message || typeof message !== 'object') return;
    if ('_commit' in message) this.commit(message._commit, message._value);
    else if ('_event' in message) this.event(message._event, message._value);
  }

  commit(name, value) {
    const pixels = (v) => Math.max(0, Number(v) || 0);
    switch (name) {
      case 'setLanguage': setLanguage(value); break;
      case 'PDFSetTemplate': this.template = value && typeof value === 'object' ? value : {}; break;
      case 'PDFSetWindowHeight': this.height = pixels(value) || this.height; break;
      case 'PDFSetWindowWidth': this.width = pixels(value) || this.width; break;
      case 'PDFSetMargin':
        this.margin = pixels(value);
        call('EngineIsReady');  // the set-up is complete: the job comes next
        break;
      case 'LoadCurrentJob': this.record = value ?? {}; break;
      case 'PDFSetIndexDoc': this.index = value ?? {}; break;
      case 'PDFSetReport': this.report = value ?? {}; break;
      default: break;
    }
  }

  event(name, value) {
    if (name === 'PDF_Start') this.layOut().then((pages) => call('PrintIsReady', { pages }));
    else if (name === 'PDF_SetPage') this.show(Number(value)).then((number) => call('PagePDFReady', { number }));
  }

  /** The size of a page's printable area (the paper less its margins), in CSS pixels. */
  pageBox() {
    // One pixel less than the paper keeps rounding from spilling onto a second sheet.
    return { width: Math.max(200, this.width - 2 * this.margin), height: Math.max(200, this.height - 2 * this.margin - 1) };
  }

  header() {
    const company = String(this.template.company_name ?? '');
    const hasLogo = typeof this.template.company_logo === 'string' && this.template.company_logo !== '';
    const title = this.sheetNumber > 0 ? t('pdf_sheet_report') : t('pdf_job_report');
    const jobName = this.index.name ?? this.index._id ?? '';
    return el('header', { class: 'page-header' },
      hasLogo ? el('img', { src: LOGO_ADDRESS, alt: '' }) : null,
      company ? el('div', { class: 'company' }, company) : null,
      el('div', { class: 'title' }, el('b', {}, title),
        el('span', {}, jobName ? el('bdi', {}, jobName) : null, jobName && this.sheetNumber > 0 ? ' · ' : null,
          this.sheetNumber > 0 ? `#${formatNumber(this.sheetNumber)}` : null)));
  }

  footer(number, total) {
    const printed = formatDateTime(new Date());
    return el('footer', { class: 'page-footer' }, el('span', {}, t('pdf_printed', { date: printed })),
      el('span', {}, t('pdf_page_of', { page: formatNumber(number), pages: formatNumber(total) })));
  }

  /** Builds every page; answers the page count. */
  async layOut() {
    document.documentElement.lang = locale() ?? '';
    document.documentElement.dir = direction();
    const box = this.pageBox();
    const probePage = el('div', { class: 'printout-page shown', style: `width:${box.width}px;height:${box.height}px` },
      this.header(), el('div', { class: 'page-body' }), this.footer(1, 1));
    this.container.replaceChildren(probePage);
    await imageSettled(probePage.querySelector('img'));
    await settled(probePage);
    const model = reportModel(this.record, this.index, this.report, this.sheetNumber);
    const sections = buildSections(model, this.sheetNumber > 0 ? this.template.sheet_report : this.template.print_report);
    const bodies = paginate(sections, probePage.querySelector('.page-body'));
    this.pages = bodies.map((body, i) => el('div', { class: 'printout-page shown', style: `width:${box.width}px;height:${box.height}px` },
      this.header(), el('div', { class: 'page-body' }, body), this.footer(i + 1, bodies.length)));
    // The pages wait outside the document: a print lays out and prints the whole document,
    // so only the page being printed is in it and a page costs the same in a long report.
    this.container.replaceChildren();
    await Promise.all(this.pages.map((page) => imageSettled(page.querySelector('img'))));
    return this.pages.length;
  }

  /**
   * Shows page `number` alone; answers the number once it is in the document (its images
   * were loaded with the layout, and the print lays the page out itself).
   */
  async show(number) {
    const page = this.pages[number - 1];
    if (page) this.container.replaceChildren(page);
    else this.container.replaceChildren();
    window.scrollTo(0, 0);
    return number;
  }
}

// The page's own style sheet, also when the module is started from another page.
function useStyleSheet() {
  const href = new URL('./printout.css', import.meta.url).href;
  if ([...document.styleSheets].some((sheet) => sheet.href === href)) return;
  if (document.querySelector(`link[href="${href}"]`)) return;
  document.head.append(el('link', { rel: 'stylesheet', href }));
}

/** Starts the printing page in `container` for the route (or measurement number) given. */
export function startPrintout(container, route) {
  useStyleSheet();
  const sheetNumber = typeof route === 'number' ? route : sheetNumberOf(route);
  const printout = new Printout(container, sheetNumber);
  printout.start();
  return printout;
}
