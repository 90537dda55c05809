// Brings the preview page to the screen named in ?screen= once the page has settled.
// ?live=1 has the open job measured again every second (as a press workstation does) and,
// on the report screen, fills in the dialog as a user would, to see both under live updates.
import '../../../ui/report/js/main.js';

const params = new URLSearchParams(location.search);
const screen = params.get('screen');
const click = (selector) => document.querySelector(selector)?.click();
const host = window.mvFakeHost;

function typeInto(selector, text) {
  const field = document.querySelector(selector);
  if (!field) return;
  field.focus();
  field.value = text;
  field.dispatchEvent(new Event('input', { bubbles: true }));
}

// As a workstation's jobs often are: a spot ink with a long name, a density target of 1.
function withSpotInk(record) {
  const spot = 'PANTONE 185 C';
  record.inktargets[spot] = { name: spot, color_id: spot, density: { target: 1.3, tolerance: 0.1 }, lab: [50, 72, 36] };
  record.inktargets.Yellow.density.target = 1;
  record.density.push({ key: spot, value: { average: 1.32, target: 1.3, min: 1.2, max: 1.41, count: record.measurementsList.length } });
  return record;
}

function measureLive() {
  let count = 9;
  setInterval(() => {
    count += 1;
    const name = document.querySelector('.job-header .facts .fact span:last-child')?.textContent;
    if (name) host.commit('LoadCurrentJob', withSpotInk(window.mvSample.record(name, count, true)));
  }, 1000);
}

function whenListed(then) {
  if (document.querySelector('table.jobs tbody tr td.job-id')) then();
  else setTimeout(() => whenListed(then), 100);
}

whenListed(() => {
  if (screen === 'job' || screen === 'report') click('table.jobs tbody tr:nth-child(3) td.job-id');
  if (screen === 'settings') { click('[data-screen="settings"]'); setTimeout(() => click('.scan button'), 100); }
  // ?trouble=1: a computer without a network address, a logo folder picked without its file.
  if (screen === 'settings' && params.get('trouble')) {
    setTimeout(() => {
      host.commit('SetSearchingIP', 'No IP Address');
      host.event('FinishedIPSearch', '');
      host.event('pathchanged-pdf-company-logo', '/srv/logos');
    }, 300);
  }
  if (screen === 'report') {
    setTimeout(() => {
      click('.job-header button.primary');
      // ?trouble=1: the report is made, its mail fails.
      if (params.get('trouble')) {
        setTimeout(() => {
          typeInto('.dialog-box input[placeholder="name@example.com"]', 'buyer@customer.example');
          click('.dialog-box .actions button.primary');
          host.event('PDF_Complete', '/home/print/job-000058.pdf');
          host.deliver({ _log: 'Starting to send email...' });
          host.deliver({ _log: 'Error sending email.' });
        }, 150);
      }
      if (params.get('live')) {
        setTimeout(() => {
          typeInto('.dialog-box input[placeholder="name@example.com"]', 'buyer@customer.example');
          click('.dialog-box details summary');
        }, 100);
      }
    }, 200);
  }
  if (params.get('live')) setTimeout(measureLive, 300);
  // ?trouble=1 on the job: an export that wrote nothing.
  if (screen === 'job' && params.get('trouble')) {
    setTimeout(() => host.event('error_with_title', JSON.stringify({ title: 'Nothing exported to MorvenaTVI',
      message: 'Too few measurements for the ink positions of the press: nothing was exported.', export_status: 'insufficient_data' })), 300);
  }
});
