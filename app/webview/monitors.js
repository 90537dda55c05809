// Evaluated by the host: the monitors, each with its whole area and its work area.
(async () => {
  const describe = (s) => ({
    left: s.left ?? 0, top: s.top ?? 0, width: s.width, height: s.height,
    workLeft: s.availLeft ?? 0, workTop: s.availTop ?? 0, workWidth: s.availWidth, workHeight: s.availHeight,
  });
  try {
    const details = await window.getScreenDetails();
    return details.screens.map(describe);
  } catch (e) {
    return [describe(window.screen)];
  }
})()
